#!/usr/bin/env bash
# The tray application as the user meets it, in a private desktop session (x_session.sh): one
# instance per user, the global shortcut (with the lock keys, not without Alt), `sorvane select`
# and `sorvane open` from the command line, quitting by `sorvane quit` and by SIGTERM, and a
# second user's instance on the same display that cannot get the shortcut.
set -euo pipefail
sorvane=$(readlink -f "$1")
shots=$2
here=$(dirname "$0")
. "$here/lib.sh"
mkdir -p "$shots"
fresh_home
trap 'cleanup_processes ${other_pid:-}; rm -rf "$work"' EXIT

# A workspace that a job killed before a restart left in a recently used folder.
stale=$work/docs/.sorvane-6F1C2B3A-4D5E-4F60-8172-93A4B5C6D7E8
mkdir -p "$stale" "$HOME/.local/state/sorvane"
printf 'host=%s\nboot=00000000-0000-4000-8000-000000000000\npidns=%s\npid=1\nstart=1\n' \
  "$(uname -n)" "$(readlink /proc/self/ns/pid)" > "$stale/owner"
echo "$work/docs" > "$HOME/.local/state/sorvane/workspace-folders"

start_sorvane
wait_for 10 test ! -e "$stale" || fail "the stale workspace was not removed at start"
"$sorvane" 2>"$work/second.log" || fail "a second start did not exit 0"
grep -q "already running" "$work/second.log" || fail "a second instance started"
palette_hidden || fail "the palette is visible before any request"

# The shortcut opens the palette; without a file manager in front there are no files.
xdotool mousemove 300 300
xdotool key ctrl+alt+c
wait_for 5 palette_sized 320 300 || fail "Ctrl+Alt+C did not open the drop palette ($(palette_geometry))"
shot 1-shortcut
xdotool key Escape
wait_for 5 palette_hidden || fail "Escape did not hide the palette"

# Not without Alt, and not another letter.
xdotool key ctrl+c ctrl+alt+z
sleep 0.3
palette_hidden || fail "Ctrl+C or Ctrl+Alt+Z opened the palette"

# Whatever the lock keys are.
for lock in Caps_Lock Num_Lock; do
  xdotool key "$lock"
  xdotool key ctrl+alt+c
  wait_for 5 palette_visible || fail "Ctrl+Alt+C with $lock on did not open the palette"
  xdotool key Escape
  wait_for 5 palette_hidden || fail "Escape with $lock on did not hide the palette"
  xdotool key "$lock"
done

# A file manager's "Open with sorvane" hands files over: the wheel opens around the pointer.
printf 'hello\n' > "$work/Relatório.final.txt"
(cd "$work" && "$sorvane" select "Relatório.final.txt") || fail "select failed"
wait_for 10 palette_sized 460 460 || fail "select did not open the wheel ($(palette_geometry))"
read -r x y _ < <(palette_geometry)
[ "$x" -eq $((300 - 230)) ] && [ "$y" -eq $((300 - 230)) ] || fail "the wheel is not centred on the pointer: $x $y"
shot 2-select
# Without a compositor the wheel sits on an opaque disc, which takes the clicks on its middle.
xdotool mousemove 300 300 click 1
sleep 0.3
palette_visible || fail "a click on the opaque disc hid the palette"
"$sorvane" open || fail "open failed"

# Quitting waits for the instance to end; then there is none to quit.
stop_sorvane
"$sorvane" quit 2>/dev/null && fail "quit succeeded with no instance running"

# SIGTERM takes the same way out: a clean exit, the lock given up.
start_sorvane
kill -TERM "$app_pid"
wait "$app_pid" || fail "SIGTERM did not end the instance cleanly"
app_pid=
start_sorvane

# Another user's instance on the same display cannot take the shortcut and says why.
other_runtime=$(mktemp -d -p "$work")
XDG_RUNTIME_DIR=$other_runtime XDG_CONFIG_HOME=$work/other "$sorvane" >"$work/other.log" 2>&1 &
other_pid=$!
wait_for 10 grep -q "unavailable" "$work/other.log" || fail "the second user's instance did not report the taken shortcut"
grep -q "Ctrl+Alt+C unavailable (10). Choose another shortcut; the tray icon still works." "$work/other.log" ||
  fail "unexpected status: $(cat "$work/other.log")"
kill -TERM "$other_pid"; wait "$other_pid" || true; other_pid=

# `sorvane select` starts the instance when none runs.
stop_sorvane
"$sorvane" select "$work/Relatório.final.txt" || fail "select did not start an instance"
wait_for 10 palette_sized 460 460 || fail "the started instance did not open the wheel"
app_pid=$(pgrep -n -f "^$sorvane\$" || true)
"$sorvane" quit || fail "quit of the started instance failed"
echo "tray end-to-end: passed"
