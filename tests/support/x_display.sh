# Shared by the tests that drive a real window on a virtual X display (the Qt
# window, and the Windows window under wine). Source it after setting WORK to
# a fresh folder; it removes that folder and ends what STARTED holds on exit.
# `fail` may be redefined by the sourcing script.
STARTED=()
cleanup() {
  # A hook for what the test started besides its processes (wine's session).
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${STARTED[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls instead of sleeping: runs "$@" until it succeeds, for at most $LIMIT seconds.
LIMIT=${LIMIT:-15}
eventually() {
  local deadline=$((SECONDS + LIMIT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A display of the test's own, as DISPLAY.
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  STARTED+=($!)
  eventually test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(cat "$WORK/display")"
}
