#!/usr/bin/env bash
# "Стойкий" in the real window on a virtual X display: the box checked by a
# click, a text typed and encrypted, the digits read back by lumetra-cli and
# by the window, a strong digit text of lumetra-cli's decrypted in the window,
# a damaged one refused with one message box that leaves the field as it was,
# a note after digits that fill their last line left out, and "Код" → "Новый
# код" chosen in the menu.
# Usage: real_x_strong_test.sh LUMETRA LUMETRA_CLI
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$(realpath "$2")

for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/test installs it)"; exit 77; }
done

WORK=$(mktemp -d)
source "$(dirname "$0")/../support/x_display.sh"
start_display
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
unset QT_SCALE_FACTOR
mkdir -m 700 "$XDG_RUNTIME_DIR"

cd "$WORK"
TEXT='Meet me on Friday at six, by the old bridge.'
CODE='secret code 42'
printf '%s' "$TEXT" >text.txt
printf '%s' "$CODE" >code.txt
"$CLI" encrypt --strong --lines --code-file code.txt -o cli.digits text.txt

"$LUMETRA" >lumetra.log 2>&1 &
PROGRAM=$!
STARTED+=($PROGRAM)
WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumetra$' | head -n 1) || true
[ -n "$WINDOW" ] || fail "the window did not appear: $(cat lumetra.log)"
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
TOP=$((Y + HEIGHT - 412)) # the client area below the menu bar, as designed: 644 x 412
TEXT_FIELD="$((X + 268)) $((TOP + 117))"
CODE_FIELD="$((X + 268)) $((TOP + 310))"
STRONG_BOX="$((X + 318)) $((TOP + 398))"
DECRYPT_LABEL="$((X + 528 + 50)) $((TOP + 113))"
xdotool windowfocus --sync "$WINDOW"

copy_field_to() {
  : | xclip -i -selection clipboard
  xdotool mousemove $1 $2 click 1 key ctrl+a ctrl+c
  xclip -o -selection clipboard >"$3" 2>/dev/null
}
# Line breaks aside: a field pasted into copies them as LF.
field_is() {
  copy_field_to $1 $2 clip.out && cmp -s <(tr -d '\r' <"$3") <(tr -d '\r' <clip.out)
}
expect_field() {
  eventually field_is $2 $3 "$4" || fail "$1 field: expected [$(tr -d '\r' <"$4")], got [$(cat clip.out)]"
}
# The digit text as the window writes it: a line break first, then the marker.
strong_digits_in() {
  copy_field_to $TEXT_FIELD "$1" && [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ] &&
    tr -cd '1-9' <"$1" | grep -q '^191919'
}
paste_into() {
  xclip -i -selection clipboard <"$3"
  xdotool mousemove $1 $2 click 1 key ctrl+a ctrl+v
}
boxes() { xdotool search --all --onlyvisible --pid "$PROGRAM" --name '^Lumetra$' 2>/dev/null | wc -l; }
one_box_shown() { [ "$(boxes)" -eq 2 ]; }

# Typed text and code, the box clicked, Ctrl+E.
xdotool mousemove $TEXT_FIELD click 1
xdotool type --delay 5 "$TEXT"
xdotool mousemove $CODE_FIELD click 1
xdotool type --delay 5 "$CODE"
xdotool mousemove $STRONG_BOX click 1
eventually grep -q '^ab9=1' "Lumetra шрифт.ini" || fail "the click on \"Стойкий\" wrote no ab9=1"
xdotool key ctrl+e
eventually strong_digits_in window.digits || fail "Ctrl+E with \"Стойкий\" gave no strong digit text: [$(head -c 100 window.digits)]"

# lumetra-cli reads the window's digits; the window reads them back with Ctrl+D.
"$CLI" decrypt --code-file code.txt -o window.back window.digits || fail "lumetra-cli refused the window's strong digit text"
cmp -s text.txt <(tr -d '\r' <window.back) || fail "lumetra-cli read [$(cat window.back)]"
xdotool mousemove $TEXT_FIELD click 1 key ctrl+d
expect_field text $TEXT_FIELD text.txt

# lumetra-cli's strong digit text, in lines of 70, decrypts in the window.
paste_into $TEXT_FIELD cli.digits
expect_field text $TEXT_FIELD cli.digits
xdotool mousemove $DECRYPT_LABEL click 1
expect_field text $TEXT_FIELD text.txt

# A digit changed on the third line: one message box, the field as it was.
perl -pe 'if ($. == 3) { s/^(\d{9})(\d)/$1 . ($2 == 9 ? 1 : $2 + 1)/e }' cli.digits >damaged.digits
cmp -s cli.digits damaged.digits && fail "the damage changed nothing"
paste_into $TEXT_FIELD damaged.digits
expect_field text $TEXT_FIELD damaged.digits
xdotool mousemove $DECRYPT_LABEL click 1
eventually one_box_shown || fail "a damaged strong digit text showed no message box"
sleep 0.5
[ "$(boxes)" -eq 2 ] || fail "a damaged strong digit text showed $(($(boxes) - 1)) boxes"
xdotool key Return
no_box() { [ "$(boxes)" -eq 1 ]; }
eventually no_box || fail "the message box did not close"
expect_field text $TEXT_FIELD damaged.digits

# 14 letters fill two lines of 70 strong digits: "4 AM" written after them
# is a note, and the text opens without it.
printf '%s' 'Meet me at six' >six.txt
"$CLI" encrypt --strong --check --code-file code.txt -o six.digits six.txt
printf '\r\n4 AM' >>six.digits
paste_into $TEXT_FIELD six.digits
expect_field text $TEXT_FIELD six.digits
xdotool mousemove $DECRYPT_LABEL click 1
expect_field text $TEXT_FIELD six.txt

# "Код" → "Новый код" from the menu: a box, then a code of four-letter
# groups in the code field, with which lumetra-cli opens the window's digits.
xdotool mousemove $((X + 60)) $(((Y + TOP) / 2)) click 1 sleep 0.5 key Up Return
eventually one_box_shown || fail "\"Новый код\" showed no box"
xdotool key Return
eventually no_box || fail "the box of \"Новый код\" did not close"
copy_field_to $CODE_FIELD new-code.txt
grep -Eqx '[2-9a-hjkmnp-z]{4}( [2-9a-hjkmnp-z]{4}){4}' new-code.txt || fail "\"Новый код\" put [$(cat new-code.txt)] into the code field"
paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
xdotool key ctrl+e
eventually strong_digits_in new-code.digits || fail "no strong digit text with the new code"
"$CLI" decrypt --code-file new-code.txt -o new-code.back new-code.digits || fail "lumetra-cli refused the digits of the new code"
cmp -s text.txt <(tr -d '\r' <new-code.back) || fail "lumetra-cli read [$(cat new-code.back)] with the new code"

echo "real X strong test passed in ${SECONDS}s"
