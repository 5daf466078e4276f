#!/usr/bin/env bash
# Lumetra.exe under wine: when check letters name a damaged line, the line
# selected is the one named, also when a note above the digits holds U+2029,
# U+FDD0 or U+FDD1 (characters a field may take for a line break where the
# check letters count none). The selection is copied and compared.
# Usage: window_named_line_test.sh LUMETRA_EXE LINUX_LUMETRA_CLI
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$2
source "$(dirname "$0")/wine_window.sh"

printf 'Встречаемся в четверг у старого моста, в семь вечера.' >text.txt
printf 'секретный код 42' >code.txt
"$CLI" encrypt --check --code-file code.txt -o checked.digits text.txt
start_window
paste_into $CODE_FIELD code.txt
for odd in '\x{2029}' '\x{FDD0}' '\x{FDD1}'; do
  # The note, the blank first line of the digit text, then its second line of
  # digits, whose second digit is changed: the message names line 4.
  perl -CSD -Mutf8 -X -pe 'BEGIN { print "заметка'"$odd"'ещё\r\n" } if ($. == 3) { s/^(\d)(\d)/$1 . ($2 == 9 ? 1 : $2 + 1)/e }' \
    checked.digits >noted.txt
  sed -n 4p noted.txt | tr -d '\r\n' >damaged.line
  paste_into $TEXT_FIELD noted.txt
  expect_field text $TEXT_FIELD noted.txt
  xdotool mousemove $DECRYPT_LABEL click 1
  two_windows() { [ "$(xdotool search --onlyvisible --name '^Lumetra$' 2>/dev/null | wc -l)" -ge 2 ]; }
  eventually two_windows || fail "$odd: no message box for the damaged line"
  xdotool sleep 0.3 key Return
  one_window() { [ "$(xdotool search --onlyvisible --name '^Lumetra$' 2>/dev/null | wc -l)" -eq 1 ]; }
  eventually one_window || fail "$odd: the message box stayed"
  # The selection, as the window left it.
  eventually keys_copy_is damaged.line key ctrl+c ||
    fail "$odd: selected [$(cat clip.out)], not line 4 [$(cat damaged.line)]"
done
close_window
echo "named line under wine: ok"
