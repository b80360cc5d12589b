# Helpers of the end-to-end scripts (sourced). They run inside x_session.sh, so DISPLAY and a
# private session bus are set; each script gets its own HOME, runtime and config folders.

# fail MESSAGE: reports, keeps a screenshot of the screen as it was, and ends the script.
fail() {
  echo "FAIL: $*" >&2
  [ -n "${shots:-}" ] && import -window root "$shots/failure.png" 2>/dev/null || true
  exit 1
}

# wait_for SECONDS COMMAND...: polls every 50 ms until the command succeeds.
wait_for() {
  local limit=$1; shift
  local tries=$((limit * 20))
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  return 1
}

# A fresh home for sorvane: HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME under $work.
fresh_home() {
  work=$(mktemp -d)
  export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
}

palette_window() { xdotool search --onlyvisible --name '^sorvane$' 2>/dev/null | head -1; }
palette_visible() { [ -n "$(palette_window)" ]; }
palette_hidden() { [ -z "$(palette_window)" ]; }

# palette_geometry: "X Y WIDTH HEIGHT" of the visible palette.
palette_geometry() {
  local id; id=$(palette_window)
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# palette_sized W H: true when the visible palette has that size.
palette_sized() { [ "$(palette_geometry | cut -d' ' -f3-)" = "$1 $2" ]; }

active_window() { xdotool getactivewindow 2>/dev/null; }
active_is_file_manager() { xprop -id "$(active_window)" WM_CLASS 2>/dev/null | grep -q '"Thunar"'; }

# shot NAME: saves a screenshot of the whole screen as $shots/NAME.png.
shot() { import -window root "$shots/$1.png"; }

# start_sorvane: starts the tray application and waits for its socket.
start_sorvane() {
  "$sorvane" >"$work/app.log" 2>&1 &
  app_pid=$!
  wait_for 60 test -S "$XDG_RUNTIME_DIR/sorvane/instance" || fail "the instance socket did not appear within 60 s: $(cat "$work/app.log")"
}

# stop_sorvane: asks the instance to quit and waits for the process.
stop_sorvane() {
  [ -n "${app_pid:-}" ] || return 0
  "$sorvane" quit || fail "sorvane quit failed"
  wait "$app_pid" || fail "the instance did not exit cleanly"
  app_pid=
}

cleanup_processes() {
  for pid in ${app_pid:-} ${fm_pid:-} "$@"; do
    kill "$pid" 2>/dev/null || true
  done
}
