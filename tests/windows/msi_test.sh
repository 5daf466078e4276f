#!/usr/bin/env bash
# The MSI installer under wine, as a user installs and uses it: msiexec
# installs it without asking (per user), the Start menu shortcut starts the
# window in Documents\Lumetra, a font chosen there is saved there, "Open with"
# knows the window for .txt files while the default program for .txt stays,
# and msiexec /x removes the program and leaves the settings file.
# Usage: msi_test.sh LUMETRA.msi LINUX_LUMETRA_CLI
set -euo pipefail
MSI=$(realpath "$1") CLI=$2
# wine links Documents and the Desktop to the home folder's; the test's own
# home keeps what the installer and the window write away from the real one.
WORK_HOME=$(mktemp -d)
export HOME=$WORK_HOME XDG_CONFIG_HOME=$WORK_HOME/.config XDG_DATA_HOME=$WORK_HOME/.local/share
# No menu entries on the Linux desktop for the shortcut.
LUMETRA=unused
source "$(dirname "$0")/wine_window.sh"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
trap 'cleanup; rm -rf "$WORK_HOME"' EXIT

USER_DIR=$(winepath -u 'C:\users' 2>/dev/null)/$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
PROGRAM_DIR="$USER_DIR/AppData/Local/Programs/Lumetra"
WORK_DIR="$USER_DIR/Documents/Lumetra"
SHORTCUT="$USER_DIR/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lumetra.lnk"
# The program .txt opens with: the default value of .txt (a key the installer
# adds under, for the Open with list, but whose value it must not set).
txt_default() { wine reg query 'HKCR\.txt' /ve 2>/dev/null | tr -d '\r' | grep 'REG_SZ' | grep -v '(value not set)' || true; }
txt_before=$(txt_default)

# ---- per user ---------------------------------------------------------------------------
# wine installs as an administrator whatever the package says, so the package
# itself is read (msitools): no elevation asked for (bit 8 of the word count,
# "Source:" in msiinfo's words), and no ALLUSERS, which would install for
# every user of the machine.
command -v msiinfo >/dev/null || fail "msiinfo (msitools) is missing"
source_flags=$(msiinfo suminfo "$MSI" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
[ -n "$source_flags" ] && [ $((source_flags & 8)) -eq 8 ] || fail "the MSI asks for an administrator (word count ${source_flags:-missing})"
! msiinfo export "$MSI" Property | grep -q '^ALLUSERS' || fail "the MSI installs for all users (ALLUSERS is set)"

# ---- install ----------------------------------------------------------------------------
wine msiexec /i "$MSI" /qn || fail "msiexec /i failed with status $?"
wineserver -w
for file in Lumetra.exe lumetra-cli.exe README.txt check-letters.txt LICENCE.txt; do
  [ -f "$PROGRAM_DIR/$file" ] || fail "not installed: $PROGRAM_DIR/$file ($(ls "$PROGRAM_DIR" 2>&1))"
done
[ -f "$SHORTCUT" ] || fail "no Start menu shortcut at $SHORTCUT"
[ -d "$WORK_DIR" ] || fail "no working folder $WORK_DIR"
wine reg query 'HKCU\Software\Classes\.txt\OpenWithList\Lumetra.exe' >/dev/null 2>&1 ||
  fail "Lumetra.exe is not in the Open with list of .txt"
wine reg query 'HKCU\Software\Classes\Applications\Lumetra.exe\shell\open\command' /ve 2>/dev/null | grep -q 'Lumetra.exe" "%1"' ||
  fail "Open with has no command line for Lumetra.exe"
[ "$(txt_default)" = "$txt_before" ] || fail "installing took over .txt: [$txt_before] became [$(txt_default)]"

# ---- the shortcut --------------------------------------------------------------------------
# Started as Explorer starts it: the shortcut's own working folder.
wine start /wait "$(winepath -w "$SHORTCUT")" >lumetra.log 2>&1 &
PROGRAM=$!
STARTED+=($PROGRAM)
WINDOW=$(timeout 60 xdotool search --sync --onlyvisible --name '^Lumetra$' | head -n 1) || true
[ -n "$WINDOW" ] || fail "the shortcut started no window: $(cat lumetra.log)"
place_controls
# Text menu, "Шрифт", size 20: the settings file appears in the working folder.
xdotool mousemove $MENU_TEXT click 1 sleep 0.5
xdotool mousemove $((X + 35)) $((Y + 63)) click 1
DIALOG=$(timeout 30 xdotool search --sync --onlyvisible --name '^Font$' | head -n 1) || true
[ -n "$DIALOG" ] || fail "\"Шрифт\" showed no font dialog"
xdotool windowfocus --sync "$DIALOG" key alt+s ctrl+a type --delay 20 20
xdotool key Return
SETTINGS="$WORK_DIR/Lumetra шрифт.ini"
saved() { grep -q '^ab1=20' "$SETTINGS" 2>/dev/null; }
eventually saved || fail "the font choice was not saved in $SETTINGS: $(ls "$WORK_DIR" "$PROGRAM_DIR" 2>&1 | tr '\n' ' ')"
# "закрыть"; start.exe may end before the window does, so the window's going is
# what is waited for: a running program is a file in use, which msiexec leaves.
xdotool mousemove $CLOSE_LABEL click 1
window_gone() { ! xdotool search --onlyvisible --name '^Lumetra$' >/dev/null 2>&1; }
eventually window_gone || fail "\"закрыть\" did not close the window"
eventually ended || fail "start.exe did not end with the window"
wineserver -w

# ---- uninstall ----------------------------------------------------------------------------
wine msiexec /x "$MSI" /qn || fail "msiexec /x failed with status $?"
wineserver -w
[ ! -e "$PROGRAM_DIR/Lumetra.exe" ] && [ ! -e "$PROGRAM_DIR/lumetra-cli.exe" ] || fail "msiexec /x left the programs: $(ls "$PROGRAM_DIR")"
[ ! -e "$SHORTCUT" ] || fail "msiexec /x left the Start menu shortcut"
! wine reg query 'HKCU\Software\Classes\.txt\OpenWithList\Lumetra.exe' >/dev/null 2>&1 || fail "msiexec /x left the Open with entry"
saved || fail "msiexec /x removed or changed the settings file"
echo "MSI test under wine passed in ${SECONDS}s"
