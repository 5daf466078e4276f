#!/usr/bin/env bash
# `Lumetra --help` and `Lumetra --version` answer on the terminal and open no
# window: they work where no display can be reached, where the window could
# not start.
# Usage: terminal_test.sh LUMETRA LUMETRA_CLI
set -euo pipefail
LUMETRA=$1 CLI=$2
fail() { echo "FAIL: $*"; exit 1; }
# No display of any kind, and the X platform, which then cannot start a window.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$LUMETRA" "$@"; }

# The check below means something only if a window really cannot start here.
if no_display >/dev/null 2>&1; then fail "the window started without a display"; fi

constants=$("$CLI" --version | sed -n 's/^lumetra-cli [^ ]* //p')
for word in --version -V; do
  out=$(no_display "$word" 2>err.txt) || fail "$word ended with status $? [$(cat err.txt)]"
  [[ $out =~ ^Lumetra\ [0-9]+\.[0-9]+\.[0-9]+\ \( ]] || fail "$word printed [$out]"
  [ "${out#Lumetra * }" = "$constants" ] || fail "$word printed [$out], lumetra-cli says [$constants]"
done
for word in --help -h; do
  out=$(no_display "$word" 2>err.txt) || fail "$word ended with status $? [$(cat err.txt)]"
  grep -q '^Использование: Lumetra \[ФАЙЛ\]$' <<<"$out" || fail "$word printed [$out]"
  grep -q -- '-V, --version' <<<"$out" || fail "$word does not name --version: [$out]"
done
# An option after the file name counts too; after "--" it would be a file's name.
no_display some.txt --version >/dev/null || fail "a file before --version"
if no_display -- --version >/dev/null 2>&1; then fail "-- --version answered instead of naming a file"; fi
# Help that cannot be written is said, with status 2.
if no_display --help >/dev/full 2>err.txt; then fail "--help into a full device ended with status 0"; fi
grep -q '^Lumetra: ' err.txt || fail "--help into a full device said [$(cat err.txt)]"
echo "terminal answers: ok"
