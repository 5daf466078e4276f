#!/usr/bin/env bash
# Lumetra.exe under wine as a keyboard user and a user of other system
# colours meets it: the typing goes on in the field after a message box,
# the help window and a dialog; the help text takes the keys and Esc closes it; the
# fields follow the system's colours; the
# menu opens with Alt and its underlined letters (on a Russian layout), the
# label commands have keys; a click beside a label's caption does nothing;
# Ctrl+Z undoes across a wrap switch; a second window opens beside the
# first; at 144 dpi the window is 1.5 times as large.
# Usage: window_keys_test.sh LUMETRA_EXE LINUX_LUMETRA_CLI
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$2
command -v setxkbmap >/dev/null || { echo "SKIP: setxkbmap is missing (scripts/test-windows installs it)"; exit 77; }
command -v xprop >/dev/null || { echo "SKIP: xprop is missing (scripts/test-windows installs it)"; exit 77; }
source "$(dirname "$0")/wine_window.sh"

# Pixels of one colour in the text field's middle.
field_pixels() {
  local x y
  read -r x y <<<"$TEXT_FIELD"
  import -window root -depth 8 -crop "300x100+$((x - 150))+$((y - 50))" txt:- 2>/dev/null | grep -c "#$1" || true
}
field_shows() { [ "$(field_pixels "$1")" -gt 20000 ]; }
lumetra_windows() { xdotool search --onlyvisible --name '^Lumetra$' 2>/dev/null | wc -l; }
# The field compared through the clipboard, then its selection taken away
# again (the caret at the end), so that what is typed next is added.
typed_is() {
  printf '%s' "$1" >expected.txt
  expect_field text $TEXT_FIELD expected.txt
  xdotool key ctrl+End
}

# ---- the system's colours --------------------------------------------------------
# A scheme of navy windows with yellow text, as the display settings write it.
wine reg add 'HKCU\Control Panel\Colors' /v Window /t REG_SZ /d '0 0 128' /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Colors' /v WindowText /t REG_SZ /d '255 255 0' /f >/dev/null 2>&1
wineserver -w
start_window
eventually field_shows 000080 || fail "the text field does not show the system's window colour (navy): $(field_pixels 000080) navy pixels, $(field_pixels FFFFFF) white"

# ---- the focus after a message box ---------------------------------------------------
# Text typed, Ctrl+E without a code: "Нет кода". Once the box is closed the
# typing goes on where it was.
xdotool mousemove $TEXT_FIELD click 1 sleep 0.2 type --delay 30 ab
xdotool key ctrl+e
box_shown() { [ "$(lumetra_windows)" -ge 2 ]; }
eventually box_shown || fail "Ctrl+E without a code showed no box"
xdotool key Return
box_gone() { [ "$(lumetra_windows)" -eq 1 ]; }
eventually box_gone || fail "Return did not close the box"
xdotool sleep 0.3 type --delay 30 cd
typed_is abcd

# ---- the help window -------------------------------------------------------------------
# On a Russian layout, as a Russian user has it: Alt+С opens "Справка", С its first item.
setxkbmap -layout ru
xdotool sleep 0.3 key alt+Cyrillic_es sleep 0.3 key Cyrillic_es
HELP=$(timeout 20 xdotool search --sync --onlyvisible --name '^справка$' | head -n 1) || true
[ -n "$HELP" ] || fail "Alt+С, С opened no help window"
xprop -id "$HELP" _NET_WM_ICON | grep -q '=' || fail "the help window has no icon: $(xprop -id "$HELP" _NET_WM_ICON)"
[ "$(xprop -id "$HELP" _NET_WM_ICON | md5sum)" != "$(xprop -id "$WINDOW" _NET_WM_ICON | md5sum)" ] ||
  fail "the help window shows the main window's icon, not its own"
# The text has the focus: it is selected and copied from the keyboard alone.
: | xclip -i -selection clipboard -t UTF8_STRING
help_copied() {
  xdotool key ctrl+Home shift+ctrl+End ctrl+c sleep 0.3
  xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | grep -q "Версия [0-9]"
}
eventually help_copied || fail "the help text took no keys (or has no version line): [$(xclip -o -selection clipboard 2>/dev/null | tail -n 2)]"
xdotool key Escape
help_gone() { ! xdotool search --onlyvisible --name '^справка$' >/dev/null 2>&1; }
eventually help_gone || fail "Esc did not close the help window"
setxkbmap -layout us
xdotool sleep 0.3 type --delay 30 ef
typed_is abcdef

# ---- the focus after a dialog --------------------------------------------------------------
# Alt+Т, Ш opens the font dialog; Esc cancels it, and the typing goes on.
setxkbmap -layout ru
xdotool sleep 0.3 key alt+Cyrillic_te sleep 0.3 key Cyrillic_sha
DIALOG=$(timeout 20 xdotool search --sync --onlyvisible --name '^Font$' | head -n 1) || true
[ -n "$DIALOG" ] || fail "Alt+Т, Ш opened no font dialog"
setxkbmap -layout us
xdotool windowfocus --sync "$DIALOG" key Escape
dialog_gone() { ! xdotool search --onlyvisible --name '^Font$' >/dev/null 2>&1; }
eventually dialog_gone || fail "Esc did not close the font dialog"
xdotool sleep 0.3 type --delay 30 ij
typed_is abcdefij
xdotool key BackSpace BackSpace
typed_is abcdef

# ---- undo across a wrap switch -------------------------------------------------------------
# Encrypted and decrypted back, the field holds a text the program set, with
# nothing to undo; "gh" typed is the one step EDIT can undo. Alt+Т, П
# ("Текст" → "Перенос") makes the field again, and Ctrl+Z still takes the step back.
printf 'код' >code.txt
paste_into $CODE_FIELD code.txt
expect_field code $CODE_FIELD code.txt
xdotool mousemove $TEXT_FIELD click 1 key ctrl+e sleep 0.5 key ctrl+d
typed_is abcdef
xdotool type --delay 30 gh
typed_is abcdefgh
setxkbmap -layout ru
xdotool sleep 0.3 key alt+Cyrillic_te sleep 0.3 key Cyrillic_pe sleep 0.5
setxkbmap -layout us
wrapped() { [ "$(import -window root -depth 8 -crop "1x1+$((X + 20))+$((TOP + 205))" txt:- 2>/dev/null | grep -c '#000080')" -eq 1 ]; }
eventually wrapped || fail "Alt+Т, П did not switch the text field's wrapping (its horizontal scroll bar is still there)"
xdotool sleep 0.3 key ctrl+z
undone() { printf 'abcdef' >expected.txt && copy_field_is $TEXT_FIELD expected.txt; }
eventually undone || fail "Ctrl+Z after the wrap switch did not undo the typing: [$(cat clip.out)]"

# ---- label keys and label areas ------------------------------------------------------------
# Beside "очистить", where no caption is, a click does nothing; on the caption it clears.
xdotool mousemove $((RIGHT - 116 + 105)) $((TOP + 200)) click 1 sleep 0.5
typed_is abcdef
# Ctrl+Shift+1 is the code field's "выделить", Ctrl+3 the text field's "очистить".
eventually keys_copy_is code.txt mousemove $TEXT_FIELD click 1 key ctrl+shift+1 ctrl+c ||
  fail "Ctrl+Shift+1 did not select the code field: [$(cat clip.out)]"
xdotool key ctrl+3
: >empty.txt
expect_field text $TEXT_FIELD empty.txt
# Ctrl+2 is "скрыть" while the text field shows and "показать" while it is hidden.
hidden() { [ "$(field_pixels 00FFFF)" -gt 20000 ]; }
xdotool key ctrl+2
eventually hidden || fail "Ctrl+2 did not hide the text field"
xdotool key ctrl+2
eventually field_shows 000080 || fail "Ctrl+2 pressed again did not show the text field"

# ---- a second window --------------------------------------------------------------------------
FIRST=$WINDOW
eval "$(xdotool getwindowgeometry --shell "$FIRST")"
first_x=$X first_y=$Y
wine "$LUMETRA" >second.log 2>&1 &
SECOND_PROGRAM=$!
STARTED+=($SECOND_PROGRAM)
two_windows() { [ "$(lumetra_windows)" -ge 2 ]; }
eventually two_windows || fail "the second window did not appear: $(cat second.log)"
SECOND=$(xdotool search --onlyvisible --name '^Lumetra$' | grep -vx "$FIRST" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$SECOND")"
[ "$X" -gt "$first_x" ] && [ "$Y" -gt "$first_y" ] ||
  fail "the second window opened at $X,$Y, the first is at $first_x,$first_y: not below and right of it"

# ---- 144 dpi ---------------------------------------------------------------------------------------
# At 1.5 times the resolution the window is 1.5 times as wide: the DPI it is
# drawn at is found at run time, the per-monitor call or the system's.
kill "$PROGRAM" "$SECOND_PROGRAM"
all_closed() { [ "$(lumetra_windows)" -eq 0 ]; }
eventually all_closed || fail "the windows did not close"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
start_window
[ "$WIDTH" -ge 966 ] && [ "$WIDTH" -le 1000 ] || fail "at 144 dpi the window is $WIDTH pixels wide, not 1.5 times 644 and its frame"

echo "window keys test under wine passed in ${SECONDS}s (at 144 dpi the window is ${WIDTH} px wide)"
