#!/usr/bin/env bash
# Lumetra.exe under wine on a virtual X display, driven as a person drives it:
# a Cyrillic text and code pasted into the fields, Ctrl+A and Tab, "шифровать" clicked, Ctrl+D
# pressed, the text saved through the save dialog, files dropped from another
# program with and without Ctrl, a UTF-16 file of an odd number of bytes
# refused with the error box, a font colour chosen in the font dialog and
# found again after a restart, a settings file saved by Notepad read and
# written back as UTF-16LE, the window enlarged, "закрыть" clicked. What the fields hold is
# copied through the clipboard and compared with the Linux lumetra-cli's results.
# Usage: window_test.sh LUMETRA_EXE LINUX_LUMETRA_CLI DRAG_SOURCE
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$2 DRAG_SOURCE=$3
[ -x "$DRAG_SOURCE" ] || { echo "SKIP: no drag source at $DRAG_SOURCE to drop files with (scripts/test builds it)"; exit 77; }
DRAG_SOURCE=$(realpath "$DRAG_SOURCE")
source "$(dirname "$0")/wine_window.sh"

# ---- files and expected results -----------------------------------------------------
# Cyrillic, which typing on a US layout could not give: the fields get it pasted.
printf 'Встреча в пятницу в 18:00\r\nу входа — «библиотека».' >text.txt
printf 'секретный код 42' >code.txt
"$CLI" encrypt --code-file code.txt -o once.digits text.txt

# ---- the window ----------------------------------------------------------------------
start_window

paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
paste_into $CODE_FIELD code.txt
expect_field code $CODE_FIELD code.txt

# Ctrl+A selects a whole field, and Tab goes from the text field to the code
# field with its text selected, typing no tab.
eventually keys_copy_is text.txt mousemove $TEXT_FIELD click 1 key ctrl+End ctrl+a ctrl+c ||
  fail "Ctrl+A in the text field: the clipboard got [$(cat clip.out)]"
eventually keys_copy_is code.txt mousemove $TEXT_FIELD click 1 key Tab ctrl+c ||
  fail "Tab from the text field: the clipboard got [$(cat clip.out)], not the code"

# "шифровать": the digit text equals lumetra-cli's.
xdotool mousemove $ENCRYPT_LABEL click 1
expect_field text $TEXT_FIELD once.digits

# Ctrl+D with the focus in the text field decrypts back to the text.
xdotool mousemove $TEXT_FIELD click 1 key ctrl+d
expect_field text $TEXT_FIELD text.txt

# "сохранить" writes the field to a new file named in the save dialog: a
# byte-order mark and the text as UTF-16LE, its line breaks CR LF.
save_text_as saved
eventually test -s saved.txt || fail "the save dialog wrote no saved.txt (the default extension added)"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE text.txt; } >expected-saved.txt
eventually cmp -s expected-saved.txt saved.txt || fail "saved.txt is not the text in UTF-16LE with its mark: $(od -An -tx1 saved.txt | head -n 3)"

# ---- drops -------------------------------------------------------------------------------
# Files dragged in from an X program, as from a file manager: wine hands them
# to the window as WM_DROPFILES. Ctrl held at the drop, not the place of the
# drop, chooses the field: each file is dropped onto the other field.
printf 'Dropped text\r\nline two' >dropped.txt
printf 'dropped code' >dropped-code.txt
drag_onto() {
  local modifier=$1 x=$2 y=$3
  shift 3
  "$DRAG_SOURCE" "$@" >drag.out 2>drag.log &
  local source=$!
  STARTED+=($source)
  timeout 20 xdotool search --sync --onlyvisible --name '^drag-source$' >/dev/null ||
    fail "the drag source did not appear: $(cat drag.log)"
  xdotool windowfocus --sync "$WINDOW"
  [ "$modifier" = none ] || xdotool keydown "$modifier"
  xdotool mousemove 80 40 mousedown 1
  for step in 1 2 3 4 5; do xdotool mousemove $((80 + (x - 80) * step / 5)) $((40 + (y - 40) * step / 5)); done
  xdotool mousemove $((x + 2)) $((y + 2)) sleep 0.2 mouseup 1
  # The key is let go once the window has handled the drop, as a hand lets go of it after the button.
  eventually grep -q finished drag.out || fail "the drop was not finished: $(cat drag.log)"
  [ "$modifier" = none ] || xdotool keyup "$modifier"
  kill "$source"
}
# Without Ctrl, onto the code field: the file opens in the text field.
drag_onto none $CODE_FIELD "$WORK/dropped.txt"
expect_field text $TEXT_FIELD dropped.txt
expect_field code $CODE_FIELD code.txt
# With Ctrl, onto the text field: the file's text becomes the code.
drag_onto ctrl $TEXT_FIELD "$WORK/dropped-code.txt"
expect_field code $CODE_FIELD dropped-code.txt
expect_field text $TEXT_FIELD dropped.txt

# A UTF-16 file whose last byte is half a character is refused with the
# error box (a second window of the title "Lumetra"); the field keeps its text.
printf '\xff\xfeh\0i' >odd.txt
drag_onto none $CODE_FIELD "$WORK/odd.txt"
box_shown() { [ "$(xdotool search --onlyvisible --name '^Lumetra$' 2>/dev/null | wc -l)" -ge 2 ]; }
eventually box_shown || fail "a dropped UTF-16 file with an odd number of bytes showed no error box"
xdotool key Return
box_gone() { ! box_shown; }
eventually box_gone || fail "the error box for the odd UTF-16 file did not close on Enter"
expect_field text $TEXT_FIELD dropped.txt

# ---- a font colour, kept in the settings file ---------------------------------------------
# Text menu, "Шрифт": Tahoma 20 in red, chosen in the font dialog itself.
red_pixels() {
  local x y
  read -r x y <<<"$TEXT_FIELD"
  # Unselected, in the field's own colours.
  xdotool mousemove $x $y click 1 key ctrl+End sleep 0.3
  import -window root -depth 8 -crop "400x150+$((x - 250))+$((y - 90))" txt:- 2>/dev/null | grep -c '#FF0000' || true
}
printf 'WWW ||| 888' >sample.txt
paste_into $TEXT_FIELD sample.txt
expect_field text $TEXT_FIELD sample.txt
[ "$(red_pixels)" -eq 0 ] || fail "the text field shows red before a colour was chosen"
xdotool mousemove $MENU_TEXT click 1 sleep 0.5
xdotool mousemove $((X + 35)) $((Y + 63)) click 1 # "Шрифт", the third item
DIALOG=$(timeout 30 xdotool search --sync --onlyvisible --name '^Font$' | head -n 1) || true
[ -n "$DIALOG" ] || fail "\"Шрифт\" in the text menu showed no font dialog"
xdotool windowfocus --sync "$DIALOG" key alt+f type --delay 20 Tahoma
xdotool key alt+s ctrl+a type --delay 20 20
# The colour box lists black first and red tenth.
xdotool key alt+c Down Down Down Down Down Down Down Down Down sleep 0.3 key Return
SETTINGS="$WORK/Lumetra шрифт.ini"
settings_say_red() { grep -q '^ab2=255' "$SETTINGS" 2>/dev/null && grep -q '^ab1=20' "$SETTINGS" && grep -q '^ab3=Tahoma' "$SETTINGS"; }
eventually settings_say_red || fail "the settings file does not hold the red Tahoma 20: [$(cat "$SETTINGS" 2>/dev/null)]"
shows_red() { [ "$(red_pixels)" -gt 50 ]; }
eventually shows_red || fail "the text field does not show its text in red after the font dialog"

# After a restart the settings file gives the text field its red again.
close_window
start_window
paste_into $TEXT_FIELD sample.txt
expect_field text $TEXT_FIELD sample.txt
eventually shows_red || fail "after a restart the text field does not show the red from the settings file"

# ---- a settings file Notepad saved ---------------------------------------------------------
# "Unicode" in Notepad: UTF-16LE with its mark and CR LF. The window reads it
# by its mark, and a choice writes it back in the same form, the user's
# comment line kept.
close_window
notepad() { { printf '\xff\xfe'; printf "$1" | iconv -f UTF-8 -t UTF-16LE; }; }
notepad '; мои настройки\r\n[fon1]\r\nab2=255\r\nab1=20\r\nab3=Tahoma\r\n' >"$SETTINGS"
notepad '; мои настройки\r\n[fon1]\r\nab2=255\r\nab1=20\r\nab3=Tahoma\r\nab6=1\r\n' >expected-settings.ini
start_window
paste_into $TEXT_FIELD sample.txt
expect_field text $TEXT_FIELD sample.txt
eventually shows_red || fail "the text field does not show the red of a UTF-16LE settings file"
# Text menu, "Перенос", the fifth item: the field wrapped (no ab6 in the file), so it stops wrapping.
xdotool mousemove $MENU_TEXT click 1 sleep 0.5 key Down Down Down Down Down Return
eventually cmp -s expected-settings.ini "$SETTINGS" ||
  fail "\"Перенос\" did not write the UTF-16LE settings file back as UTF-16LE: $(od -An -c "$SETTINGS" | head -n 8)"

# ---- a larger window ------------------------------------------------------------------
# Every control moves by its anchors and is drawn afresh: no pixels stay from
# the control that was there before (the code field's white behind the check
# boxes' transparent captions). Their row holds the boxes' white alone.
paste_into $CODE_FIELD code.txt
xdotool windowsize "$WINDOW" 900 600
place_controls
boxes_clean() {
  local white
  white=$(import -window root -depth 8 -crop "271x17+$((X + 32))+$((BOTTOM - 412 + 390))" txt:- 2>/dev/null | grep -c '#FFFFFF')
  [ "$white" -lt 1000 ]
}
eventually boxes_clean || fail "after a resize the check boxes' row shows what was there before"

# "закрыть" ends the program.
close_window

echo "window test under wine passed in ${SECONDS}s"
