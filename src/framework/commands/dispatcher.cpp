#include "framework/commands/dispatcher.h"

#include <exception>

#include "framework/commands/command_table.h"
#include "framework/commands/command_wire.h"

namespace trevani::fw {
namespace {

const Authority& authority_of(const AppHandle& app) {
  static const Authority refuse_all;
  const auto& authority = app.context().authority;
  return authority ? *authority : refuse_all;
}

// The window and origin are what the native side saw; arguments that claim
// others are refused rather than ignored, so that no command can be misled.
Status check_identity_claims(const CommandRequest& request) {
  for (const char* name :
       {"label", "window_label", "webview_label", "windowLabel", "webviewLabel"}) {
    auto claim = request.args.find(name);
    if (claim != request.args.end() && *claim != Json(request.window_label))
      return fail(std::string("argument `") + name +
                  "` names another window than the calling one (\"" + request.window_label + "\")");
  }
  auto origin = request.args.find("origin");
  if (origin != request.args.end() && *origin != Json(request.origin))
    return fail("argument `origin` names another origin than the calling page's");
  return {};
}

}  // namespace

CommandDispatcher::CommandDispatcher(AppHandle app, std::shared_ptr<CommandHost> host)
    : services_(std::make_shared<CommandServices>(std::move(app), std::move(host))) {}

Status CommandDispatcher::authorize(const CommandRequest& caller) const {
  return authority_of(services_->app).check(caller);
}

Status CommandDispatcher::admit(const CommandRequest& request) const {
  if (auto allowed = authorize(request); !allowed) return allowed;
  if (!request.args.is_object())
    return fail("arguments of " + request.key + " must be a JSON object");
  if (auto claims = check_identity_claims(request); !claims) return claims;
  // Granted, yet this framework has no such objects (images, menus and tray
  // icons made by pages): the manifests alone name these commands.
  if (!command_table().count(request.key))
    return fail("command " + request.key + " is not supported by this framework");
  return {};
}

Result<Json> CommandDispatcher::run(const CommandRequest& request) const {
  if (auto admitted = admit(request); !admitted) return fail(admitted.error());
  CommandCall call{*services_, request};
  try {
    return command_table().at(request.key)(call);
  } catch (const std::exception& error) {
    return fail("command " + request.key + " failed: " + error.what());
  }
}

void CommandDispatcher::dispatch_encoded(CommandRequest caller,
                                         std::optional<std::string_view> encoded_args,
                                         CommandReply reply) const {
  // Reading a megabyte of arguments takes tens of milliseconds on the event
  // loop: a page that loops refused requests must not buy that each time.
  if (auto allowed = authorize(caller); !allowed) {
    reply(fail(allowed.error()));
    return;
  }
  auto args = parse_wire_args(encoded_args);
  if (!args) {
    reply(fail(args.error()));
    return;
  }
  caller.args = std::move(*args);
  dispatch(std::move(caller), std::move(reply));
}

void CommandDispatcher::dispatch(CommandRequest request, CommandReply reply) const {
  if (auto admitted = admit(request); !admitted) {
    reply(fail(admitted.error()));
    return;
  }
  auto self = *this;
  services_->app.async().spawn_blocking(
      [self, request = std::move(request), reply = std::move(reply)] {
        // A panic unwinds this thread; the page still gets its answer.
        struct AnswerOnUnwind {
          const CommandReply& reply;
          const std::string& key;
          bool answered = false;
          ~AnswerOnUnwind() {
            if (!answered) reply(fail("command " + key + " failed"));
          }
        } guard{reply, request.key};
        auto answer = self.run(request);
        guard.answered = true;
        reply(std::move(answer));
      });
}

}  // namespace trevani::fw
