#!/bin/bash
# Runs the URL conformance table through build/url_probe and prints the
# pass count. Every case has to pass.
set -euo pipefail
: "${BUILD_DIR:?}" "${SOURCE_DIR:?}"
exec /usr/bin/python3 - "$BUILD_DIR/url_probe" "$SOURCE_DIR/tests/data/url_cases.json" <<'PY'
import json, subprocess, sys

probe, table = sys.argv[1], sys.argv[2]
with open(table, encoding="utf-8") as f:
    cases = json.load(f)

def request(case):
    if "input" in case:
        return {"input": case["input"], "base": case.get("base")}
    return {k: case[k] for k in ("form", "serialize") if k in case}

# ensure_ascii keeps U+2028 and friends from splitting a line.
lines = "".join(json.dumps(request(c), ensure_ascii=True) + "\n" for c in cases)
run = subprocess.run([probe], input=lines.encode(), capture_output=True, timeout=120)
answers = run.stdout.decode("utf-8").splitlines()
if run.returncode != 0 or len(answers) != len(cases):
    print(f"url_probe exited {run.returncode} after {len(answers)} of {len(cases)} answers")
    sys.exit(1)

failed = 0
for case, line in zip(cases, answers):
    got = json.loads(line)
    if got != case["expect"]:
        failed += 1
        print("FAIL", json.dumps(request(case), ensure_ascii=False))
        print("  expected", json.dumps(case["expect"], ensure_ascii=False))
        print("  got     ", json.dumps(got, ensure_ascii=False))
print(f"conformance: {len(cases) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
PY
