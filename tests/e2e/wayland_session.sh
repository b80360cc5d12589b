#!/usr/bin/env bash
# Runs a command inside a private Wayland session: weston with its headless backend (1280x800,
# no X server, so Qt can only use its Wayland platform), a private D-Bus session bus and a private
# runtime folder, where the compositor's socket lives. QT_QPA_PLATFORM is wayland for the command;
# DISPLAY is unset. Everything started here ends with the command.
# Usage: wayland_session.sh COMMAND [ARGS...]
set -euo pipefail

if [ -z "${SORVANE_IN_BUS:-}" ]; then
  runtime=$(mktemp -d)
  status=0
  env -u DISPLAY SORVANE_IN_BUS=1 XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$runtime"
  exit "$status"
fi

command -v weston >/dev/null || { echo "wayland_session: weston is missing; run scripts/install-deps" >&2; exit 1; }

export WAYLAND_DISPLAY=wayland-sorvane
log=$XDG_RUNTIME_DIR/weston.log
# Drawn by pixman, so that weston-screenshooter (allowed by --debug) can take pictures of it.
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width=1280 --height=800 \
  --idle-time=0 --debug --log="$log" >/dev/null 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true' EXIT
deadline=$((SECONDS + 30))
until [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; do
  if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "wayland_session: weston did not start: $(cat "$log" 2>/dev/null)" >&2
    exit 1
  fi
  sleep 0.05
done

# By its full path, so that the compositor is found from a test's own runtime folder too.
export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
export QT_QPA_PLATFORM=wayland
"$@"
