#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb on a free display (1280x800), the openbox
# window manager (which reparents windows, as desktop window managers do), and a private D-Bus
# session bus; with SORVANE_COMPOSITOR=1 also a compositing manager (xcompmgr), so that
# translucent windows are see-through. Everything started here ends with the command.
# Usage: [SORVANE_COMPOSITOR=1] x_session.sh COMMAND [ARGS...]
set -euo pipefail

if [ -z "${SORVANE_IN_BUS:-}" ]; then
  # A private session bus first; this script runs again inside it.
  exec env SORVANE_IN_BUS=1 dbus-run-session -- "$0" "$@"
fi

for tool in Xvfb openbox xdpyinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "x_session: $tool is missing; run scripts/install-deps" >&2; exit 1; }
done

fifo_dir=$(mktemp -d)
cleanup() {
  [ -n "${cm_pid:-}" ] && kill "$cm_pid" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor.
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension XTEST 3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number < "$fifo_dir/display" || { echo "x_session: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

if [ "${SORVANE_COMPOSITOR:-}" = 1 ]; then
  command -v xcompmgr >/dev/null || { echo "x_session: xcompmgr is missing; run scripts/install-deps" >&2; exit 1; }
  xcompmgr >/dev/null 2>&1 &
  cm_pid=$!
  # It owns the compositing selection through a window of its name.
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"xcompmgr"' && break
    sleep 0.05
  done
fi

"$@"
