#!/usr/bin/env bash
# Builds and runs the whole test suite: unit and scenario tests on Linux; the
# scenario tests again with the Windows builds under Wine, with the DLL's
# export, import, release and same-bytes checks and the release archive's
# test; the Linux tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and again under ThreadSanitizer; a short run of
# every fuzz target; and the widget movie in Ruffle (scripts/test-widget.sh,
# which installs what it needs itself). It ends with "total: N passed, N
# failed" and exits 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
jobs=$(nproc)
export WINEDEBUG=-all
total_passed=0
total_failed=0
status=0

run_suite() {  # name, preset
  local name=$1 preset=$2 log
  echo "=== $name"
  if ! cmake --preset "$preset" >"build/$preset-configure.log" 2>&1; then
    cat "build/$preset-configure.log"; echo "$name: configure failed"; status=1; total_failed=$((total_failed + 1)); return
  fi
  if ! cmake --build --preset "$preset" -j "$jobs" >"build/$preset-build.log" 2>&1; then
    tail -50 "build/$preset-build.log"; echo "$name: build failed"; status=1; total_failed=$((total_failed + 1)); return
  fi
  log="build/$preset-ctest.log"
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" | grep -E -v '^ +[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    echo "$name: ctest did not finish"; status=1; total_failed=$((total_failed + 1)); return
  fi
  local failed all
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  all=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  total_passed=$((total_passed + all - failed))
  total_failed=$((total_failed + failed))
  [ "$failed" -eq 0 ] || status=1
}

run_widget_suite() {
  echo "=== Widget: Lanternwick.swf in Ruffle under headless Chromium"
  local log=build/widget-test.log line
  scripts/test-widget.sh 2>&1 | tee "$log" | grep -E -v '^(ok|added [0-9]+ packages)'
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -1)
  if [ -z "$line" ]; then
    echo "widget: the harness did not finish"; status=1; total_failed=$((total_failed + 1)); return
  fi
  local passed failed
  passed=${line%% passed*}
  failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  [ "$failed" -eq 0 ] || status=1
}

mkdir -p build
# Wine creates its prefix on first use; do it once, before tests run in parallel.
# The suite's own prefix, with a real Documents folder: Wine links Documents
# to $HOME otherwise, and every other Wine run on the machine would share the
# plugin's log file with the tests.
export WINEPREFIX="$PWD/build/wine-prefix"
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
documents="$WINEPREFIX/drive_c/users/$(id -un)/Documents"
if [ -L "$documents" ]; then rm "$documents" && mkdir "$documents"; fi

run_suite "Linux: unit and scenario tests" default
# One Wine server held up for the whole Windows suite, and Wine's session
# (services, devices) started once, with no standard handles: those programs
# live as long as the server, and a test whose output pipe they held would
# never end. Debian's wrapper starts the server with -p0, so it shut down and
# the session started afresh around every program: 3.4 s per scenario test
# instead of 0.6.
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
run_suite "Windows: scenario tests under Wine, DLL checks" windows
/usr/lib/wine/wineserver -k
run_suite "Linux under ASan and UBSan" sanitize
run_suite "Linux under ThreadSanitizer" tsan
run_suite "Fuzz targets, briefly" fuzz
run_widget_suite

echo "total: $total_passed passed, $total_failed failed"
exit $status
