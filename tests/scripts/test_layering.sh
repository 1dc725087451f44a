#!/usr/bin/env bash
# The toolkit stays behind the framework's interface: no Qt header outside
# the Qt backend and the entry point.
set -u
cd "${SOURCE_DIR:?}"
hits=$(grep -rnE '#include +<Q|#include +<qt' src --include='*.h' --include='*.cpp' \
  | grep -vE '^src/framework/qt/|^src/main\.cpp:')
if [ -n "$hits" ]; then
  echo "Qt headers outside src/framework/qt:"
  echo "$hits"
  exit 1
fi
echo "layering ok"
