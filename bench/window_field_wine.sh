#!/usr/bin/env bash
# Long digit texts in the Windows window's fields, under wine on a virtual
# display: how long a field takes to show 8,000,000 digits (1,000,000 units
# encrypted) and to take a key typed at their end, for the system's EDIT
# control and for the window's long-text field. Prints one line a case.
# Usage: bench/window_field_wine.sh [build-windows/win32/window_field_bench.exe]
#   QUICK=1 leaves out the EDIT cases that take minutes.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$(realpath "${1:-$ROOT/build-windows/win32/window_field_bench.exe}")
[ -f "$BENCH" ] || { echo "no $BENCH: build it with scripts/build-windows" >&2; exit 1; }
for tool in wine wineserver Xvfb; do command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

WORK=$(mktemp -d)
source "$ROOT/tests/support/x_display.sh"
cleanup_more() { [ -z "${OWN_PREFIX:-}" ] || WINEPREFIX=$OWN_PREFIX wineserver -k 2>/dev/null || true; }
start_display
OWN_PREFIX="$WORK/wineprefix"
export WINEPREFIX=$OWN_PREFIX WINEARCH=win64
wineboot --init >/dev/null 2>&1
wineserver -w

run() { timeout 900 wine "$BENCH" "$@" || echo "$*: did not finish (status $?)"; }
echo "# show: the text set into the field and painted; key: one character typed at the text's end, painted (median)"
echo "# the long-text field, as the window uses it for long texts"
run long line 8000000 25
run long lines 8000000 25
run long line-wrap 8000000 25
run long lines-wrap 8000000 25
echo "# EDIT, as the window used it for every text before"
run edit lines 100000 9
run edit lines 1000000 9
run edit line 1000 9
run edit line 5000 9
if [ -z "${QUICK:-}" ]; then
  run edit lines 8000000 3
  run edit line 100000 3
fi
