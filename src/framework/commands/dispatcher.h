#pragma once
// Takes the command requests of pages: refuses what the access control
// refuses and what is malformed, and runs the rest.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "framework/access.h"
#include "framework/app.h"
#include "framework/commands/command_host.h"

namespace trevani::fw {

struct CommandServices;
using CommandReply = std::function<void(Result<Json>)>;

class CommandDispatcher {
 public:
  CommandDispatcher(AppHandle app, std::shared_ptr<CommandHost> host);

  /// Answers a refusal at once; runs an admitted command on the blocking
  /// pool and answers from there. reply is called exactly once, on any thread.
  void dispatch(CommandRequest request, CommandReply reply) const;
  /// dispatch for arguments still as they came over the wire: a caller that
  /// may not run the key is refused before a byte of them is decoded.
  void dispatch_encoded(CommandRequest caller, std::optional<std::string_view> encoded_args,
                        CommandReply reply) const;

  /// The access check of the caller and the key alone, without the arguments.
  Status authorize(const CommandRequest& caller) const;

  /// The access check and argument checks, without running anything.
  Status admit(const CommandRequest& request) const;
  /// admit, then the command, on the calling thread.
  Result<Json> run(const CommandRequest& request) const;

 private:
  std::shared_ptr<CommandServices> services_;
};

}  // namespace trevani::fw
