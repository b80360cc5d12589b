#!/usr/bin/env bash
# Drives the real tray application under Xvfb: one instance per user, the global shortcut opens
# the palette, `sorvane select` hands files to the running instance, `sorvane quit` ends it.
# Screenshots are saved in the build folder.
set -euo pipefail
sorvane=$1
shots=$2
mkdir -p "$shots"

work=$(mktemp -d)
display=":$((100 + RANDOM % 800))"
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

wait_for() { # wait_for SECONDS COMMAND...
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
wait_for 10 xdpyinfo || wait_for 10 xdotool getmouselocation || fail "Xvfb did not start"

# A workspace that a job killed before a restart left in a recently used folder.
stale=$work/docs/.sorvane-6F1C2B3A-4D5E-4F60-8172-93A4B5C6D7E8
mkdir -p "$stale" "$HOME/.local/state/sorvane"
printf 'host=%s\nboot=00000000-0000-4000-8000-000000000000\npidns=%s\npid=1\nstart=1\n' \
  "$(uname -n)" "$(readlink /proc/self/ns/pid)" > "$stale/owner"
echo "$work/docs" > "$HOME/.local/state/sorvane/workspace-folders"

"$sorvane" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for 20 test -S "$XDG_RUNTIME_DIR/sorvane/instance" || fail "the instance socket did not appear"
wait_for 10 test ! -e "$stale" || fail "the stale workspace was not removed at start"

# A second instance refuses to start.
"$sorvane" 2>"$work/second.log" || true
grep -q "already running" "$work/second.log" || fail "a second instance started"

visible() { xdotool search --onlyvisible --name '^sorvane$' >/dev/null 2>&1; }
visible && fail "the palette is visible before any request"

# The shortcut opens the palette.
xdotool mousemove 300 300
xdotool key ctrl+alt+c
wait_for 10 visible || fail "Control+Alt+C did not open the palette"
import -window root "$shots/shortcut.png" 2>/dev/null || true

# Escape dismisses it; another letter does nothing.
xdotool key Escape
wait_for 5 bash -c '! xdotool search --onlyvisible --name "^sorvane$"' || fail "Escape did not hide the palette"
xdotool key ctrl+alt+z
sleep 1
visible && fail "an unregistered shortcut opened the palette"

# A selection from the file manager's action reaches the running instance.
printf 'hello\n' > "$work/Relatório.final.txt"
"$sorvane" select "$work/Relatório.final.txt" || fail "select failed"
wait_for 10 visible || fail "select did not open the palette"
import -window root "$shots/select.png" 2>/dev/null || true

"$sorvane" quit || fail "quit failed"
wait_for 10 bash -c "! kill -0 $app_pid" || fail "the instance did not quit"
app_pid=
"$sorvane" quit 2>/dev/null && fail "quit succeeded with no instance running"
echo "tray end-to-end: passed"
