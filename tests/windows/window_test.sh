#!/usr/bin/env bash
# Lumetra.exe under wine on a virtual X display, driven as a person drives it:
# a Cyrillic text and code pasted into the fields, Ctrl+A and Tab, "шифровать" clicked, Ctrl+D
# pressed, the text saved through the save dialog, "закрыть" clicked. What the text field holds is copied through the
# clipboard and compared with the Linux lumetra-cli's results.
# Usage: window_test.sh LUMETRA_EXE LINUX_LUMETRA_CLI
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$2

for tool in wine wineserver Xvfb xdotool xclip import iconv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/test-windows installs it)"; exit 77; }
done
[ -x "$CLI" ] || { echo "SKIP: no Linux lumetra-cli at $CLI to compare with (scripts/test builds it)"; exit 77; }
CLI=$(realpath "$CLI")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

WORK=$(mktemp -d)
LIMIT=20
source "$(dirname "$0")/../support/x_display.sh"
# The test's own wine session, which would outlive its display.
cleanup_more() { [ -z "${OWN_PREFIX:-}" ] || WINEPREFIX=$OWN_PREFIX wineserver -k 2>/dev/null || true; }

fail() {
  echo "FAIL: $*" >&2
  # What the screen showed, for the one who reads the failure.
  [ -z "${DISPLAY:-}" ] || import -window root "${TMPDIR:-/tmp}/lumetra-window-test-failure.png" 2>/dev/null &&
    echo "screen: ${TMPDIR:-/tmp}/lumetra-window-test-failure.png" >&2
  exit 1
}

# ---- a display of our own ------------------------------------------------------
start_display

# A wine prefix of its own: wine's desktop process, which holds the
# clipboard, belongs to the display its session started with, and the other
# tests run wine at the same time without one.
OWN_PREFIX="$WORK/wineprefix"
export WINEPREFIX=$OWN_PREFIX WINEARCH=win64
wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w

# ---- files and expected results -----------------------------------------------------
cd "$WORK"
# Cyrillic, which typing on a US layout could not give: the fields get it pasted.
printf 'Встреча в пятницу в 18:00\r\nу входа — «библиотека».' >text.txt
printf 'секретный код 42' >code.txt
"$CLI" encrypt --code-file code.txt -o once.digits text.txt

# ---- the window ----------------------------------------------------------------------
wine "$LUMETRA" >lumetra.log 2>&1 &
PROGRAM=$!
STARTED+=($PROGRAM)
WINDOW=$(timeout 60 xdotool search --sync --onlyvisible --name '^Lumetra$' | head -n 1) || true
[ -n "$WINDOW" ] || fail "the window did not appear: $(cat lumetra.log)"
# Where the client area is depends on the frame (wine without a window manager
# draws no caption): it is found by its aqua, below the menu bar, at the
# window's left edge and two pixels in.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
aqua_rows() { import -window root -depth 8 -crop "1x120+$((X + 2))+$Y" txt:- 2>/dev/null | grep -n '#00FFFF' | head -n 1 | cut -d: -f1; }
find_top() { ROW=$(aqua_rows) && [ -n "$ROW" ]; }
eventually find_top || fail "no aqua client area below the window's top at $X,$Y"
TOP=$((Y + ROW - 2)) # txt: has a header line, and rows count from 1
RIGHT=$((X + WIDTH)) BOTTOM=$((Y + HEIGHT))
# The controls by their anchors: the text field and the upper labels to the
# top, the code field and the lower labels to the bottom, the labels to the right.
TEXT_FIELD="$((X + 268)) $((TOP + 117))"
CODE_FIELD="$((X + 268)) $((BOTTOM - 412 + 310))"
ENCRYPT_LABEL="$((RIGHT - 116 + 40)) $((TOP + 84))"
SAVE_LABEL="$((RIGHT - 116 + 40)) $((TOP + 58))"
CLOSE_LABEL="$((RIGHT - 116 + 35)) $((BOTTOM - 412 + 383))"

# Puts a file's text on the clipboard as UTF-8, the way a Linux program offers it.
offer() {
  xclip -i -selection clipboard -t UTF8_STRING <"$1"
  xclip -i -selection clipboard -t UTF8_STRING <"$1" # wine takes the owner's second offer reliably
}
# Selects the whole field as a person does (wine's EDIT takes no Ctrl+A of its own).
select_field() { xdotool mousemove $1 $2 click 1 sleep 0.2 key ctrl+Home shift+ctrl+End; }
paste_into() {
  offer "$3"
  select_field $1 $2
  xdotool key ctrl+v
}
# The clipboard equals the file, line breaks aside (wine gives LF for CR LF).
clipboard_is() {
  xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | tr -d '\r' >clip.out || return 1
  tr -d '\r' <"$1" | cmp -s - clip.out
}
copy_field_is() {
  # The clipboard is emptied first: a copy that did not happen leaves it so,
  # rather than with the text that was pasted.
  : | xclip -i -selection clipboard -t UTF8_STRING
  select_field $1 $2
  xdotool key ctrl+c sleep 0.3
  clipboard_is "$3"
}
expect_field() {
  local name=$1 x=$2 y=$3 file=$4
  eventually copy_field_is "$x" "$y" "$file" ||
    fail "$name field: expected [$(tr -d '\r' <"$file" | head -c 300)], got [$(head -c 300 clip.out 2>/dev/null)]"
}

paste_into $TEXT_FIELD text.txt
expect_field text $TEXT_FIELD text.txt
paste_into $CODE_FIELD code.txt
expect_field code $CODE_FIELD code.txt

# Ctrl+A selects a whole field, and Tab goes from the text field to the code
# field with its text selected, typing no tab.
keys_copy_is() {
  local file=$1
  shift
  : | xclip -i -selection clipboard -t UTF8_STRING
  xdotool "$@" sleep 0.3
  clipboard_is "$file"
}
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
xdotool mousemove $SAVE_LABEL click 1
DIALOG=$(timeout 30 xdotool search --sync --onlyvisible --name '^(Save As|Сохранить как)$' | head -n 1) || true
[ -n "$DIALOG" ] || fail "\"сохранить\" showed no save dialog"
xdotool sleep 0.5 type --delay 20 saved
xdotool key Return
eventually test -s saved.txt || fail "the save dialog wrote no saved.txt (the default extension added)"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE text.txt; } >expected-saved.txt
eventually cmp -s expected-saved.txt saved.txt || fail "saved.txt is not the text in UTF-16LE with its mark: $(od -An -tx1 saved.txt | head -n 3)"

# "закрыть" ends the program.
xdotool mousemove $CLOSE_LABEL click 1
ended() { ! kill -0 "$PROGRAM" 2>/dev/null; }
eventually ended || fail "\"закрыть\" did not end the program"

echo "window test under wine passed in ${SECONDS}s"
