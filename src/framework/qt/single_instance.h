#pragma once
// One running copy per user. The copy that holds the instance lock serves a
// local socket named from the identifier, both in a folder of this user
// alone; any other copy hands over its arguments and working directory
// there and ends.

#include <QLocalServer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/file_lock.h"

namespace trevani::fw::qt {

class SingleInstance : public QObject {
 public:
  using Callback = std::function<void(std::vector<std::string>, std::string)>;

  /// True when this copy is the first; false after handing over to the first.
  /// The lock, taken before anything else, makes this one step: two copies
  /// started together never both come out first.
  Result<bool> claim(const std::string& identifier, Callback callback);
  void release();

 private:
  Status serve(const QString& path, Callback callback);
  void accept_one();
  std::optional<platform::FileLock> lock_;
  QLocalServer* server_ = nullptr;
  Callback callback_;
};

}  // namespace trevani::fw::qt
