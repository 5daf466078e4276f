#!/usr/bin/env bash
# The real window on a virtual X display, driven the way a person drives it:
# a file named on the command line, typing, Ctrl+E and Ctrl+D, Tab, a double
# click, files dragged in from another program, a digit text of a million
# units in groups of five, and a FIFO that must be refused. What the fields hold is
# read through the clipboard and compared with lumetra-cli's results.
# Usage: real_x_test.sh LUMETRA LUMETRA_CLI DRAG_SOURCE
set -euo pipefail
LUMETRA=$(realpath "$1") CLI=$(realpath "$2") DRAG_SOURCE=$(realpath "$3")
DESKTOP_ENTRY=$(cd "$(dirname "$0")/../.." && pwd)/ui/lumetra.desktop

for tool in Xvfb xdotool xclip xprop setxkbmap import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/test installs it)"; exit 77; }
done

WORK=$(mktemp -d)
source "$(dirname "$0")/../support/x_display.sh"

# ---- a display of our own ------------------------------------------------------
start_display
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
unset QT_SCALE_FACTOR
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- files and expected results -----------------------------------------------------
cd "$WORK"
TEXT='Hello, world: the letter'
CODE='secret code 42'
printf '%s' "$TEXT" >text.txt
printf '%s' "$CODE" >code.txt
printf 'Opened at start\nsecond line' >START.TXT
printf 'Dropped text\nline two' >dropped.txt
printf 'dropped code' >code-file.txt
: >notes.doc
"$CLI" encrypt --code-file code.txt -o once.digits text.txt
"$CLI" encrypt --code-file code.txt -o twice.digits once.digits

# ---- the window ----------------------------------------------------------------------
"$LUMETRA" "$WORK/START.TXT" >lumetra.log 2>&1 &
FIRST_RUN=$!
STARTED+=($FIRST_RUN)
WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumetra$' | head -n 1) || true
[ -n "$WINDOW" ] || fail "the window did not appear: $(cat lumetra.log)"
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
TOP=$((Y + HEIGHT - 412)) # the client area below the menu bar, as designed: 644 x 412
TEXT_FIELD="$((X + 268)) $((TOP + 117))"
CODE_FIELD="$((X + 268)) $((TOP + 310))"
ENCRYPT_LABEL="$((X + 528 + 50)) $((TOP + 84))"
xdotool windowfocus --sync "$WINDOW"

# The desktop entry names the window's class, so that a dock puts the window with its launcher.
WM_CLASS=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP_ENTRY")
xprop -id "$WINDOW" WM_CLASS | grep -q ", \"$WM_CLASS\"$" ||
  fail "window class $(xprop -id "$WINDOW" WM_CLASS) is not the desktop entry's [$WM_CLASS]"

# The clipboard holds exactly the text of the file as the field got it: every
# line break CR LF, as the file reader makes them, and a copy of a field not
# edited since gives them.
clipboard_is() {
  xclip -o -selection clipboard >clip.out 2>/dev/null && perl -pe 's/\r?\n/\r\n/g' <"$1" | cmp -s - clip.out
}
# Clicks into a field, selects all and copies, until the clipboard shows the expected text.
copy_field_is() {
  xdotool mousemove $1 $2 click 1 key ctrl+a ctrl+c
  clipboard_is "$3"
}
expect_field() {
  local name=$1 x=$2 y=$3 file=$4
  eventually copy_field_is "$x" "$y" "$file" ||
    fail "$name field: expected [$(tr -d '\r' <"$file" | head -c 300)], got [$(head -c 300 clip.out 2>/dev/null)]"
}

# A file named on the command line opens into the text field.
expect_field text $TEXT_FIELD START.TXT

# Typing a text and a code; Ctrl+E from the code field encrypts.
xdotool mousemove $TEXT_FIELD click 1 key ctrl+a BackSpace
xdotool type --delay 5 "$TEXT"
xdotool mousemove $CODE_FIELD click 1
xdotool type --delay 5 "$CODE"
xdotool key ctrl+e
expect_field text $TEXT_FIELD once.digits

# Tab leaves the text field for the code field and inserts nothing.
xdotool key Tab ctrl+a ctrl+c
eventually clipboard_is code.txt || fail "Tab: the code field did not get the focus, clipboard [$(cat clip.out)]"

# A double click on "шифровать" encrypts once.
xdotool mousemove $ENCRYPT_LABEL click --repeat 2 --delay 60 1
expect_field text $TEXT_FIELD twice.digits

# Ctrl+D from the text field decrypts, also with a Russian layout active (the key then gives "в").
setxkbmap -layout ru,us
xdotool mousemove $TEXT_FIELD click 1 key ctrl+Cyrillic_ve
expect_field text $TEXT_FIELD once.digits
setxkbmap -layout us

# Files dragged from another program, as from a file manager that offers a move with Shift.
drag_onto() {
  local modifier=$1 x=$2 y=$3
  shift 3
  "$DRAG_SOURCE" "$@" >drag.out 2>drag.log &
  local source=$!
  STARTED+=($source)
  timeout 20 xdotool search --sync --onlyvisible --name '^drag-source$' >/dev/null ||
    fail "the drag source did not appear: $(cat drag.log)"
  xdotool windowfocus --sync "$WINDOW" keydown "$modifier"
  xdotool mousemove 80 40 mousedown 1
  for step in 1 2 3 4 5; do xdotool mousemove $((80 + (x - 80) * step / 5)) $((40 + (y - 40) * step / 5)); done
  xdotool mousemove $((x + 2)) $((y + 2)) sleep 0.2 mouseup 1
  # The key is let go once the window has handled the drop, as a hand lets go of it after the button.
  eventually grep -q finished drag.out || fail "the drop was not finished: $(cat drag.log)"
  xdotool keyup "$modifier"
  kill "$source"
}

# Without Ctrl, onto the text field: the first file opens there, and is copied, not moved.
drag_onto shift $TEXT_FIELD "$WORK/dropped.txt" "$WORK/notes.doc"
expect_field text $TEXT_FIELD dropped.txt
[ "$(head -n 1 drag.out)" = copy ] || fail "a drop with Shift was answered as [$(head -n 1 drag.out)], not copy"
[ -f dropped.txt ] || fail "the dropped file was moved away"

# With Ctrl, onto the code field: the file's text becomes the code, the text field keeps its text.
drag_onto ctrl $CODE_FIELD "$WORK/code-file.txt"
expect_field code $CODE_FIELD code-file.txt
expect_field text $TEXT_FIELD dropped.txt

# ---- a long digit text in groups of five ------------------------------------------
# A million units encrypted with "Группы" (no "Строки") are one line of 9.6
# million characters with a space after every group. The field gives back
# exactly lumetra-cli's digit text, and the screen shows it as rows of groups
# (held as one paragraph it drew as one row of glyphs over one another).
kill "$FIRST_RUN"  # one window on the screen, which every click reaches
perl -CO -Mutf8 -e 'print substr("Встреча у старого моста в семь вечера. " x 30000, 0, 1000000)' >big.txt
"$CLI" encrypt --groups --code-file code.txt -o big.digits big.txt
"$LUMETRA" "$WORK/big.txt" >big.log 2>&1 &
BIG_RUN=$!
STARTED+=($BIG_RUN)
BIG=$(timeout 20 xdotool search --sync --onlyvisible --pid "$BIG_RUN" --name '^Lumetra$' | head -n 1) || true
[ -n "$BIG" ] || fail "the second window did not appear: $(cat big.log)"
xdotool windowmove --sync "$BIG" 0 0 windowraise "$BIG" windowfocus --sync "$BIG"
eval "$(xdotool getwindowgeometry --shell "$BIG")"
TOP=$((Y + HEIGHT - 412))
BIG_TEXT="$((X + 268)) $((TOP + 117))"
xdotool mousemove $((X + 130)) $((TOP + 398)) click 1  # "Группы"
xdotool mousemove $((X + 268)) $((TOP + 310)) click 1
xdotool type --delay 5 "$CODE"
xdotool key ctrl+e
LIMIT=60 expect_field text $BIG_TEXT big.digits
# Rows of ink in the text field, counted down a column strip of the screen.
ink_rows() {
  import -window root shot.png
  convert shot.png -crop "480x170+$((X + 14))+$((TOP + 26))" -colorspace gray -threshold 60% -negate \
    -scale '1x170!' -threshold 1% txt:- | awk -F'[ ,:]+' 'NR > 1 { ink = $0 ~ /#FFFFFF|white/; if (ink && !was) n++; was = ink } END { print n + 0 }'
}
xdotool mousemove $((X + 100)) $((TOP + 60)) click 1 key ctrl+Home
rows=$(ink_rows)
[ "$rows" -ge 5 ] || { cp shot.png "${TMPDIR:-/tmp}/lumetra-groups.png"; fail "the grouped digit text shows $rows rows of text (screenshot in ${TMPDIR:-/tmp}/lumetra-groups.png)"; }
kill "$BIG_RUN"

# A FIFO named on the command line is refused at once with the error box over
# the window: a window waiting on it would never show the box.
mkfifo pipe.txt
"$LUMETRA" "$WORK/pipe.txt" >fifo.log 2>&1 &
FIFO_RUN=$!
STARTED+=($FIFO_RUN)
two_windows() { [ "$(xdotool search --all --onlyvisible --pid "$FIFO_RUN" --name '^Lumetra$' 2>/dev/null | wc -l)" -ge 2 ]; }
eventually two_windows || fail "a FIFO given on the command line: no error box within ${LIMIT}s: $(cat fifo.log)"
[ -p pipe.txt ] || fail "the FIFO was replaced"
kill "$FIFO_RUN"

echo "real X test passed in ${SECONDS}s"
