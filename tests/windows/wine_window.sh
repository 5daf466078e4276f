# Shared by the tests that drive Lumetra.exe under wine on a virtual X
# display. Source it after setting LUMETRA (the .exe) and CLI (the Linux
# lumetra-cli); it gives a display and a wine prefix of the test's own, a
# folder WORK to work in, and the helpers below.
for tool in wine wineserver Xvfb xdotool xclip import iconv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/test-windows installs it)"; exit 77; }
done
[ -x "$CLI" ] || { echo "SKIP: no Linux lumetra-cli at $CLI to compare with (scripts/test builds it)"; exit 77; }
CLI=$(realpath "$CLI")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wine's own dialogs in English, whatever the machine's language: the font
# dialog is driven by its keyboard accelerators.
export LC_ALL=C.UTF-8
# The X programs the tests start beside wine (the drag source) show on this
# display, also when the caller runs Qt off screen for its own tests.
export QT_QPA_PLATFORM=xcb

WORK=$(mktemp -d)
LIMIT=${LIMIT:-20}
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_display.sh"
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
cd "$WORK"

# Starts Lumetra.exe in WORK with the given arguments; PROGRAM is its
# process, WINDOW its X window, and the controls' places are set.
start_window() {
  wine "$LUMETRA" "$@" >lumetra.log 2>&1 &
  PROGRAM=$!
  STARTED+=($PROGRAM)
  WINDOW=$(timeout 60 xdotool search --sync --onlyvisible --name '^Lumetra$' | head -n 1) || true
  [ -n "$WINDOW" ] || fail "the window did not appear: $(cat lumetra.log)
windows shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ' ')
wine processes: $(ps -o pid=,stat=,args= -C wine64-preloader,wine-preloader,wineserver,wine64,wine 2>/dev/null | tr '\n' ';')"
  place_controls
}

# The controls' places on the screen, found again after the window changed its size.
place_controls() {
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
  MENU_TEXT="$((X + 23)) $((Y + 9))"
  ENCRYPT_LABEL="$((RIGHT - 116 + 40)) $((TOP + 84))"
  DECRYPT_LABEL="$((RIGHT - 116 + 50)) $((TOP + 113))"
  SAVE_LABEL="$((RIGHT - 116 + 40)) $((TOP + 58))"
  CLEAR_LABEL="$((RIGHT - 116 + 40)) $((TOP + 200))"
  CLOSE_LABEL="$((RIGHT - 116 + 35)) $((BOTTOM - 412 + 383))"
}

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
# Keys pressed, then the clipboard compared with a file.
keys_copy_is() {
  local file=$1
  shift
  : | xclip -i -selection clipboard -t UTF8_STRING
  xdotool "$@" sleep 0.3
  clipboard_is "$file"
}

# "сохранить" of the text field into NAME.txt through the save dialog.
save_text_as() {
  xdotool mousemove $SAVE_LABEL click 1
  local dialog
  dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^(Save As|Сохранить как)$' | head -n 1) || true
  [ -n "$dialog" ] || fail "\"сохранить\" showed no save dialog"
  xdotool sleep 0.5 type --delay 20 "$1"
  xdotool key Return
}

ended() { ! kill -0 "$PROGRAM" 2>/dev/null; }
close_window() {
  xdotool mousemove $CLOSE_LABEL click 1
  eventually ended || fail "\"закрыть\" did not end the program"
}
