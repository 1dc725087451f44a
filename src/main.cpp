// The process entry: the toolkit first (dialogs need it before anything is
// built), then the start-up sequence.

#include "framework/qt/qt_backend.h"
#include "shell/run.h"

int main() {
  trevani::fw::qt::prepare_toolkit();
  trevani::fw::set_backend(trevani::fw::qt::make_backend());
  trevani::run();
}
