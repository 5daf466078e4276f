#!/usr/bin/env bash
# "Стойкий" in Lumetra.exe under wine, driven as a person drives it: the box
# clicked, Esc during the key derivation, a Cyrillic text encrypted and read
# back by the Linux lumetra-cli, a digit text of lumetra-cli's decrypted in
# the window, a damaged one refused with one box, the box remembered in
# "Lumetra шрифт.ini" across a restart, and "Код" → "Новый код".
# Usage: window_strong_test.sh LUMETRA_EXE LINUX_LUMETRA_CLI
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$2
source "$(dirname "$0")/wine_window.sh"

printf 'Встреча в пятницу в 18:00\r\nу входа — «библиотека».' >text.txt
printf 'секретный код 42' >code.txt
"$CLI" encrypt --strong --code-file code.txt -o cli.digits text.txt

# The box beside "Контроль", anchored like it to the left and the bottom.
strong_box() { echo "$((X + 318)) $((BOTTOM - 412 + 398))"; }
# The copied field as a file (wine gives LF for CR LF).
copy_field_to() {
  : | xclip -i -selection clipboard -t UTF8_STRING
  select_field $1 $2
  xdotool key ctrl+c sleep 0.3
  xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null >"$3"
}
strong_digits_in() {
  copy_field_to $TEXT_FIELD "$1"
  [ "$(head -n 1 "$1" | tr -d '\r')" = "" ] && tr -cd '1-9' <"$1" | grep -q '^191919'
}
boxes() { xdotool search --all --onlyvisible --pid "$PROGRAM" --name '^Lumetra$' 2>/dev/null | wc -l; }
one_box_shown() { [ "$(boxes)" -eq 2 ]; }
no_box_shown() { [ "$(boxes)" -eq 1 ]; }

start_window
paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
paste_into $CODE_FIELD code.txt
expect_field code $CODE_FIELD code.txt

# The box clicked, "шифровать": a strong digit text, which lumetra-cli reads back.
xdotool mousemove $(strong_box) click 1
SETTINGS="$WORK/Lumetra шрифт.ini"
eventually grep -q '^ab9=1' "$SETTINGS" || fail "the click on \"Стойкий\" wrote no ab9=1: [$(cat "$SETTINGS" 2>/dev/null)]"
# Esc while the key is derived stops the run: once it is over, the text is as it was.
xdotool mousemove $ENCRYPT_LABEL click 1 key Escape sleep 2
expect_field text $TEXT_FIELD text.txt
xdotool mousemove $ENCRYPT_LABEL click 1
eventually strong_digits_in window.digits || fail "\"шифровать\" with \"Стойкий\" gave no strong digit text: [$(head -c 200 window.digits)]"
"$CLI" decrypt --code-file code.txt -o window.back window.digits || fail "lumetra-cli could not read the window's strong digit text"
cmp -s <(tr -d '\r' <text.txt) <(tr -d '\r' <window.back) || fail "lumetra-cli read the window's digit text as [$(cat window.back)]"

# The same text again: new digits, and Ctrl+D decrypts them in the window.
paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
xdotool mousemove $ENCRYPT_LABEL click 1
new_digits() { strong_digits_in again.digits && ! cmp -s window.digits again.digits; }
eventually new_digits || fail "a second encryption of the same text gave the same digits"
xdotool mousemove $TEXT_FIELD click 1 key ctrl+d
expect_field text $TEXT_FIELD text.txt

# lumetra-cli's strong digit text decrypts in the window.
paste_into $TEXT_FIELD cli.digits
xdotool mousemove $DECRYPT_LABEL click 1
expect_field text $TEXT_FIELD text.txt

# One digit changed: one box, and the field keeps the damaged text.
perl -pe 'if ($. == 2) { s/^(\d{9})(\d)/$1 . ($2 == 9 ? 1 : $2 + 1)/e }' cli.digits >damaged.digits
cmp -s cli.digits damaged.digits && fail "the damage changed nothing"
paste_into $TEXT_FIELD damaged.digits
expect_field text $TEXT_FIELD damaged.digits
xdotool mousemove $DECRYPT_LABEL click 1
eventually one_box_shown || fail "a damaged strong digit text showed no message box"
sleep 0.5
[ "$(boxes)" -eq 2 ] || fail "a damaged strong digit text showed $(($(boxes) - 1)) boxes"
xdotool key Return
eventually no_box_shown || fail "the message box did not close"
expect_field text $TEXT_FIELD damaged.digits

# After a restart the box is still checked: the next encryption is strong.
close_window
start_window
paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
paste_into $CODE_FIELD code.txt
xdotool mousemove $ENCRYPT_LABEL click 1
eventually strong_digits_in restarted.digits || fail "after a restart \"Стойкий\" was no longer in force"

# "Код" → "Новый код": a box, then a code of four-letter groups in the field,
# which encrypts the text and opens it again in lumetra-cli.
xdotool mousemove $((X + 60)) $((Y + 9)) click 1 sleep 0.5
xdotool mousemove $((X + 90)) $((Y + 124)) click 1
eventually one_box_shown || fail "\"Новый код\" showed no box"
xdotool key Return
eventually no_box_shown || fail "the box of \"Новый код\" did not close"
copy_field_to $CODE_FIELD new-code.txt
grep -Eqx '[2-9a-hjkmnp-z]{4}( [2-9a-hjkmnp-z]{4}){4}' new-code.txt || fail "\"Новый код\" put [$(cat new-code.txt)] into the code field"
paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
xdotool mousemove $ENCRYPT_LABEL click 1
eventually strong_digits_in new-code.digits || fail "no strong digit text with the new code"
"$CLI" decrypt --code-file new-code.txt -o new-code.back new-code.digits || fail "lumetra-cli refused the digits of the new code"
cmp -s <(tr -d '\r' <text.txt) <(tr -d '\r' <new-code.back) || fail "lumetra-cli read [$(cat new-code.back)] with the new code"

close_window
echo "strong window test under wine passed in ${SECONDS}s"
