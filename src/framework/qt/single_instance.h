#pragma once
// One running copy per user: a local socket named from the identifier. A
// second copy hands over its arguments and working directory and ends.

#include <QLocalServer>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace trevani::fw::qt {

class SingleInstance : public QObject {
 public:
  using Callback = std::function<void(std::vector<std::string>, std::string)>;

  /// True when this copy is the first; false after handing over to the first.
  Result<bool> claim(const std::string& identifier, Callback callback);
  void release();

 private:
  void accept_one();
  QLocalServer* server_ = nullptr;
  Callback callback_;
};

}  // namespace trevani::fw::qt
