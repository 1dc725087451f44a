// The process entry: the backend, then the start-up sequence, which starts
// the toolkit after its start lines (dialogs need it before anything is built).

#include "framework/qt/qt_backend.h"
#include "shell/run.h"

int main() {
  trevani::fw::set_backend(trevani::fw::qt::make_backend());
  trevani::run(trevani::fw::qt::prepare_toolkit);
}
