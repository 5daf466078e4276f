#!/usr/bin/env bash
# Long texts in Lumetra.exe under wine on a virtual X display: a text of about
# 1,000,000 UTF-16 units opened from the command line, encrypted into some
# 8,000,000 digits in one line, a key typed at their end and taken back, the
# digits decrypted and saved; then the digits pasted into an emptied field
# and decrypted again. Every step must keep every unit: the digits equal the
# Linux lumetra-cli's, and the saved text equals the opened one, CR LF and all.
# First the long-text field's own tests, which need a display too.
# Usage: window_long_test.sh LUMETRA_EXE LINUX_LUMETRA_CLI FIELD_TESTS_EXE
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$2 FIELD_TESTS=$(realpath "$3")
LIMIT=60 # a copy of 8,000,000 digits through wine's clipboard takes seconds
source "$(dirname "$0")/wine_window.sh"

wine "$FIELD_TESTS" || fail "the long-text field's own tests failed"

# 19,608 lines of 51 units with CR LF: 1,000,008 units, Cyrillic and all.
head -n 19608 <(yes $'Встреча в пятницу в 18:00 у входа — «библиотека».\r') >text.txt
printf 'секретный код 42' >code.txt
"$CLI" encrypt --code-file code.txt -o once.digits text.txt
{ cat once.digits; printf 7; } >typed.digits

start_window text.txt
paste_into $CODE_FIELD code.txt
expect_field code $CODE_FIELD code.txt

# "шифровать": the digit text in one line, as lumetra-cli gives it.
xdotool mousemove $ENCRYPT_LABEL click 1
expect_field text $TEXT_FIELD once.digits

# A key typed at the end of the line goes there; Backspace takes it back.
xdotool mousemove $TEXT_FIELD click 1 key ctrl+End type 7
expect_field text $TEXT_FIELD typed.digits
xdotool mousemove $TEXT_FIELD click 1 key ctrl+End BackSpace
expect_field text $TEXT_FIELD once.digits

# Ctrl+D decrypts back, and "сохранить" writes exactly the text that was opened.
xdotool mousemove $TEXT_FIELD click 1 key ctrl+d
expect_field text $TEXT_FIELD text.txt
save_text_as saved
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE text.txt; } >expected-saved.txt
saved_whole() { cmp -s expected-saved.txt saved.txt; }
eventually saved_whole || fail "saved.txt is not the opened text in UTF-16LE: $(cmp expected-saved.txt saved.txt 2>&1)"

# "очистить", then the digits pasted into the empty field and decrypted.
xdotool mousemove $CLEAR_LABEL click 1
# Pasted again until it lands: wine may give up fetching 16 MB from xclip on a busy machine.
paste_digits() {
  paste_into $TEXT_FIELD once.digits
  copy_field_is $TEXT_FIELD once.digits
}
eventually paste_digits || fail "the digits pasted into the emptied text field did not arrive whole: got [$(head -c 300 clip.out)]"
xdotool mousemove $DECRYPT_LABEL click 1
expect_field text $TEXT_FIELD text.txt

# Everything selected and deleted leaves the field empty.
: >empty.txt
xdotool mousemove $TEXT_FIELD click 1 key ctrl+a Delete
expect_field text $TEXT_FIELD empty.txt

close_window
echo "long text test under wine passed in ${SECONDS}s"
