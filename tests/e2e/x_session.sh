#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb on a free display (1280x800), the openbox
# window manager (which reparents windows, as desktop window managers do), a private D-Bus session
# bus and a private runtime folder (so that sessions running side by side never share the
# accessibility bus, whose socket lives there) with a private configuration folder; with SORVANE_COMPOSITOR=1 also a compositing
# manager (xcompmgr), so that translucent windows are see-through. Everything started here ends
# with the command.
# SORVANE_SCREEN sets the screen's size (WIDTHxHEIGHTxDEPTH) in place of 1280x800x24.
# Usage: [SORVANE_COMPOSITOR=1] [SORVANE_SCREEN=...] x_session.sh COMMAND [ARGS...]
set -euo pipefail

if [ -z "${SORVANE_IN_BUS:-}" ]; then
  # A private runtime folder and session bus first; this script runs again inside them.
  # Its own configuration folder too: programs that the bus starts (Thunar's settings daemon)
  # keep their settings there, so no session sees what an earlier one chose.
  runtime=$(mktemp -d)
  mkdir -m 700 "$runtime/config"
  status=0
  env SORVANE_IN_BUS=1 XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" dbus-run-session -- "$0" "$@" || status=$?
  # A daemon of the bus may still be saving its settings as the bus ends (xfconfd writes on its way
  # out): removal is tried again, and never decides the session's status.
  for _ in 1 2 3 4 5; do
    rm -rf "$runtime" 2>/dev/null && break
    sleep 0.2
  done
  exit "$status"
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

# Xvfb picks a free display itself and writes its number to the descriptor. While sessions start
# and end side by side, a server that ends can take a new server's socket of the same number with
# it, so the display must answer, and the server is started again on another number when it does
# not.
start_x() {
  rm -f "$fifo_dir/display"
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 "${SORVANE_SCREEN:-1280x800x24}" -nolisten tcp +extension XTEST 3>"$fifo_dir/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 number < "$fifo_dir/display" || return 1
  export DISPLAY=":$number"
  local deadline=$((SECONDS + 10))
  until xdpyinfo >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

# The window manager is ready once it announces itself on the root window. A window mapped before
# that is managed without the focus, so on a loaded machine this waits up to 30 s.
start_wm() {
  openbox --sm-disable >"$fifo_dir/openbox.log" 2>&1 &
  wm_pid=$!
  local deadline=$((SECONDS + 30))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$wm_pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

for try in 1 2 3; do
  start_x && start_wm && break
  [ "$try" -lt 3 ] || { echo "x_session: no desktop after 3 tries: $(cat "$fifo_dir/openbox.log" 2>/dev/null)" >&2; exit 1; }
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  wm_pid=
done

if [ "${SORVANE_COMPOSITOR:-}" = 1 ]; then
  command -v xcompmgr >/dev/null || { echo "x_session: xcompmgr is missing; run scripts/install-deps" >&2; exit 1; }
  xcompmgr >/dev/null 2>&1 &
  cm_pid=$!
  # It owns the compositing selection through a window of its name.
  cm_deadline=$((SECONDS + 30))
  until xwininfo -root -tree 2>/dev/null | grep -q '"xcompmgr"'; do
    [ "$SECONDS" -lt "$cm_deadline" ] || { echo "x_session: xcompmgr did not start within 30 s" >&2; exit 1; }
    sleep 0.05
  done
fi

"$@"
