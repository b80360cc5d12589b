#!/usr/bin/env bash
# sorvane with the real Thunar in front, in a private desktop session (x_session.sh). One part
# per run:
#   keys     the shortcut over a file selected in Thunar's list view and in its icon view: the
#            wheel opens with the keyboard focus (arrow keys and Enter run an action at once), in
#            list view around the selected row
#   scaled   sorvane on a screen scaled by 2 (QT_SCALE_FACTOR; run with a large SORVANE_SCREEN):
#            the wheel still surrounds the selected row
#   buttons  every button of the wheel and of the panel clicked once, Settings opened from the
#            wheel and from the panel, sorvane still running after each; without a tray, sorvane
#            said at start how to open the palette
#   reveal   "Show in Folder" after a many-page export opens one Thunar window
#   picker   "Choose another folder" opens its chooser above the palette, and the palette stays
#            on top again afterwards
#   drop     nothing selected gives the drop screen; a file dragged from Thunar onto it is taken
# Usage: thunar_test.sh SORVANE FIND_ACCESSIBLE SHOTS PART
set -euo pipefail
sorvane=$(readlink -f "$1")
find_accessible=$2
shots=$3
part=$4
here=$(dirname "$0")
. "$here/lib.sh"
mkdir -p "$shots"
fresh_home
export XDG_DATA_HOME=$work/data # the trash lies under it
trap 'cleanup_processes; rm -rf "$work"' EXIT
command -v thunar >/dev/null || fail "thunar is missing; run scripts/install-deps"

# Files with names that need care, a PDF of many pages among them.
files="$work/My files [draft]"
mkdir -p "$files"
printf '%%%%MediaBox 0 0 300 300\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 40 150 Td (Page) Tj ET\n' > "$work/page.txt"
pdf="$files/Relatório 100%.pdf"
pages=()
for _ in $(seq 12); do pages+=("$work/page.txt"); done
mutool create -o "$pdf" "${pages[@]}"
for i in $(seq -w 1 24); do printf 'note %s\n' "$i" > "$files/-note $i?.txt"; done

sorvane_alive() { kill -0 "$app_pid" 2>/dev/null; }
thunar_windows() { xdotool search --onlyvisible --class Thunar 2>/dev/null | wc -l; }
# thunar_count OP N: the number of Thunar windows compares so with N (for wait_for).
thunar_count() { [ "$(thunar_windows)" "$1" "$2" ]; }
wheel_left() { palette_hidden || ! palette_sized 460 460; }
settings_visible() { [ -n "$(xdotool search --onlyvisible --name '^sorvane Settings$' 2>/dev/null)" ]; }

# start_thunar PATH VIEW_KEY: Thunar opens PATH's folder with PATH selected, in list view (2) or
# icon view (1), and is the active window.
start_thunar() {
  thunar "$1" >"$work/thunar.log" 2>&1 &
  fm_pid=$!
  wait_for 30 thunar_count -ge 1 || fail "Thunar did not open a window"
  local window; window=$(xdotool search --onlyvisible --class Thunar | head -1)
  wait_for 5 active_is_file_manager || xdotool windowactivate "$window" || true
  wait_for 10 active_is_file_manager || fail "Thunar is not the active window"
  xdotool key "ctrl+$2"
  sleep 1
}

# open_wheel: the shortcut over Thunar's selection opens the wheel.
open_wheel() {
  wait_for 10 active_is_file_manager || fail "Thunar is not the active window"
  xdotool key ctrl+alt+c
  wait_for 30 palette_sized 460 460 || fail "Ctrl+Alt+C did not open the wheel ($(palette_geometry)): $(tail -5 "$work/app.log")"
}

# entry_point I N: the screen point of entry I of N on the visible wheel.
entry_point() {
  local x y
  read -r x y _ < <(palette_geometry)
  awk -v x="$x" -v y="$y" -v i="$1" -v n="$2" 'BEGIN { s = 460; pi = atan2(0, -1);
    L = (0.218 * s + s / 2 - 14) / 2 + 1; a = i * 2 * pi / n - pi / 2;
    printf "%d %d\n", x + s / 2 + L * cos(a), y + s / 2 + L * sin(a) }'
}

# utility_point I: the screen point of the wheel's small button I (find, choose files, settings,
# dismiss), above the wheel's middle.
utility_point() {
  local x y
  read -r x y _ < <(palette_geometry)
  echo $((x + 230 - 45 + 30 * $1)) $((y + 230 - 61))
}

# press_named NAME: clicks the palette's element of that accessible name.
press_named() {
  local at
  at=$(wait_for 20 "$find_accessible" "$app_pid" "$1" && "$find_accessible" "$app_pid" "$1") ||
    fail "no \"$1\" on the palette"
  xdotool mousemove $at click 1
}

# close_palette: Escape until the palette and the settings window are gone.
close_palette() {
  for _ in 1 2 3; do
    palette_hidden && ! settings_visible && return 0
    xdotool key Escape
    wait_for 2 palette_hidden || true
  done
  palette_hidden || fail "the palette did not close"
}

# around_row X Y SIZE: true when the wheel at X Y (device pixels) of that size is centred on the
# selected row, as far as the screen's edges (8 logical pixels) let it.
around_row() {
  local row rx ry sw sh
  row=$("$find_accessible" "$fm_pid" "Relatório 100%.pdf") || return 1
  read -r rx ry <<<"$row"
  read -r sw sh < <(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')
  awk -v x="$1" -v y="$2" -v s="$3" -v rx="$rx" -v ry="$ry" -v sw="$sw" -v sh="$sh" -v r="${scale:-1}" 'BEGIN {
    m = 8 * r; cx = rx; cy = ry;
    if (cx < m + s / 2) cx = m + s / 2; if (cx > sw - m - s / 2) cx = sw - m - s / 2;
    if (cy < m + s / 2) cy = m + s / 2; if (cy > sh - m - s / 2) cy = sh - m - s / 2;
    d = (x + s / 2 - cx); e = (y + s / 2 - cy);
    exit (d * d + e * e <= 16 * 16 * r * r) ? 0 : 1 }'
}

if [ "$part" = scaled ]; then
  export QT_SCALE_FACTOR=2
  scale=2
fi
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane

case "$part" in
keys)
  for view in 2 1; do
    name=$([ "$view" = 2 ] && echo list || echo icon)
    start_thunar "$pdf" "$view"
    shot "$name-view"
    xdotool mousemove 1240 780
    open_wheel
    shot "$name-wheel"
    read -r x y _ < <(palette_geometry)
    if [ "$view" = 2 ]; then
      # Around the selected row, not around the pointer in the corner. The search has a fraction
      # of a second; on a loaded machine one can run out of it and fall back to the pointer, so
      # the gesture gets a few tries.
      for try in 1 2 3 4 5; do
        around_row "$x" "$y" 460 && break
        [ "$try" -lt 5 ] || fail "the wheel at $x $y is not around the selected row"
        close_palette
        xdotool mousemove 1240 780
        open_wheel
        read -r x y _ < <(palette_geometry)
      done
    fi
    # The keys work at once: the second entry ("Export JPEG") by arrow and Enter opens its options.
    xdotool key Right Return
    wait_for 10 palette_sized 380 510 || fail "Right and Enter did nothing in $name view ($(palette_geometry))"
    shot "$name-keys"
    close_palette
    kill "$fm_pid"; wait "$fm_pid" 2>/dev/null || true
    wait_for 10 thunar_count -eq 0 || fail "Thunar did not close"
  done
  ;;
buttons)
  grep -q "sorvane open" "$work/app.log" || fail "without a tray, nothing said how to open the palette"
  start_thunar "$pdf" 2
  # Every entry of the wheel (nine for one PDF) opens its screen.
  for i in $(seq 0 8); do
    open_wheel
    xdotool mousemove $(entry_point "$i" 9) click 1
    wait_for 10 wheel_left || fail "entry $i of the wheel did nothing"
    shot "entry-$i"
    sorvane_alive || fail "sorvane ended after entry $i"
    close_palette
  done
  # The wheel's own buttons: Settings (and back), find, choose files (cancelled), dismiss.
  open_wheel
  xdotool mousemove $(utility_point 2) click 1
  wait_for 10 settings_visible || fail "the wheel's Settings did not open the settings"
  sleep 0.5
  sorvane_alive || fail "sorvane ended when Settings opened from the wheel"
  shot settings-from-wheel
  xdotool key Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^sorvane Settings$'" || fail "Escape did not close the settings"
  sorvane_alive || fail "sorvane ended when the settings closed"
  close_palette
  open_wheel
  xdotool mousemove $(utility_point 0) click 1
  sleep 0.3
  shot find
  xdotool key Escape
  close_palette
  open_wheel
  xdotool mousemove $(utility_point 1) click 1
  wait_for 10 xdotool search --onlyvisible --name '^Choose files$' || fail "the file chooser did not open"
  xdotool key Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Choose files$'" || fail "the file chooser did not close"
  close_palette
  open_wheel
  xdotool mousemove $(utility_point 3) click 1
  wait_for 5 palette_hidden || fail "Dismiss did not hide the wheel"
  # The panel's buttons: Settings, back, dismiss.
  open_wheel
  xdotool mousemove $(entry_point 0 9) click 1
  wait_for 10 palette_sized 380 510 || fail "the first entry did not open its options"
  press_named "Settings"
  wait_for 10 settings_visible || fail "the panel's Settings did not open the settings"
  sleep 0.5
  sorvane_alive || fail "sorvane ended when Settings opened from the panel"
  shot settings-from-panel
  xdotool key Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^sorvane Settings$'" || fail "Escape did not close the settings"
  sorvane_alive || fail "sorvane ended when the settings closed"
  close_palette
  open_wheel
  xdotool mousemove $(entry_point 0 9) click 1
  wait_for 10 palette_sized 380 510 || fail "the first entry did not open its options"
  press_named "Back to actions"
  wait_for 10 palette_sized 460 460 || fail "Back did not return to the wheel"
  xdotool mousemove $(entry_point 0 9) click 1
  wait_for 10 palette_sized 380 510 || fail "the first entry did not open its options again"
  press_named "Dismiss (Escape)"
  wait_for 5 palette_hidden || fail "the panel's Dismiss did not hide it"
  sorvane_alive || fail "sorvane ended"
  ;;
reveal)
  start_thunar "$pdf" 2
  before=$(thunar_windows)
  open_wheel
  # "Export PNG" is the third of nine entries.
  xdotool mousemove $(entry_point 2 9) click 1
  wait_for 10 palette_sized 380 510 || fail "Export PNG did not open its options"
  press_named "Export to PNG"
  wait_for 60 palette_sized 380 410 || fail "the finished screen did not appear ($(palette_geometry))"
  test -s "$files/Relatório 100%-page-12.png" || fail "the pages were not exported"
  press_named "Show in Folder"
  wait_for 20 thunar_count -gt "$before" || fail "Show in Folder opened no window"
  sleep 3
  shot reveal
  [ "$(thunar_windows)" -eq $((before + 1)) ] || fail "Show in Folder opened $(($(thunar_windows) - before)) windows"
  # Back to the palette: the twelve pages go to the trash, each with the info file that gives
  # its path back, and the original PDF stays.
  xdotool windowactivate --sync "$(palette_window)" 2>/dev/null || true
  press_named "Move results to Trash"
  wait_for 20 bash -c '! ls "$0"/*-page-*.png >/dev/null 2>&1' "$files" || fail "the pages are still in the folder"
  test -s "$pdf" || fail "the original went too"
  trash=$XDG_DATA_HOME/Trash
  [ "$(ls "$trash/files" | wc -l)" -eq 12 ] || fail "the trash holds $(ls "$trash/files" | wc -l) files, not 12"
  info="$trash/info/Relatório 100%-page-12.png.trashinfo"
  test -s "$trash/files/Relatório 100%-page-12.png" || fail "the page is not in the trash under its name"
  path=$(sed -n 's/^Path=//p' "$info")
  [ "$(printf '%b' "${path//%/\\x}")" = "$files/Relatório 100%-page-12.png" ] || fail "the info file says $path"
  grep -Eq '^DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$' "$info" || fail "no deletion date"
  shot trashed
  ;;
picker)
  start_thunar "$pdf" 2
  open_wheel
  xdotool mousemove $(entry_point 2 9) click 1
  wait_for 10 palette_sized 380 510 || fail "Export PNG did not open its options"
  palette=$(palette_window)
  # The page range and resolution fields put the folder row below the fold: scroll to it as a
  # person would, with the wheel over the options.
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 6 --delay 60 5
  sleep 0.5
  press_named "Choose another folder"
  wait_for 10 xdotool search --onlyvisible --name '^Choose a folder$' || fail "the folder chooser did not open"
  chooser=$(xdotool search --onlyvisible --name '^Choose a folder$' | head -1)
  sleep 1
  shot picker
  # Above the palette in the window manager's stacking order (bottom to top).
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | cut -d'#' -f2)
  order() { local i=0; for w in $stacking; do i=$((i + 1)); if [ $((w)) -eq "$1" ]; then echo "$i"; fi; done; }
  chooser_at=$(order "$chooser"); palette_at=$(order "$palette")
  [ -n "$chooser_at" ] && [ -n "$palette_at" ] || fail "the windows are not both managed ($stacking)"
  [ "$chooser_at" -gt "$palette_at" ] || fail "the folder chooser is below the palette"
  xprop -id "$chooser" WM_TRANSIENT_FOR | grep -q "window id" || fail "the chooser is not transient for the palette"
  xdotool key Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Choose a folder$'" || fail "the folder chooser did not close"
  wait_for 5 palette_visible || fail "the palette went away with the chooser"
  wait_for 5 bash -c "xprop -id $palette _NET_WM_STATE | grep -q ABOVE" || fail "the palette is no longer kept on top"
  ;;
scaled)
  start_thunar "$pdf" 2
  xdotool mousemove 10 10
  xdotool key ctrl+alt+c
  wait_for 30 palette_sized 920 920 || fail "Ctrl+Alt+C did not open the wheel ($(palette_geometry))"
  shot scaled-wheel
  read -r x y _ < <(palette_geometry)
  # As in list view: a cold search on a loaded machine can run out of its budget and fall back to
  # the pointer, so the gesture gets a few tries.
  for try in 1 2 3 4 5; do
    around_row "$x" "$y" 920 && break
    [ "$try" -lt 5 ] || fail "the wheel at $x $y is not around the selected row on the scaled screen"
    close_palette
    wait_for 10 active_is_file_manager || fail "Thunar is not the active window"
    xdotool mousemove 10 10
    xdotool key ctrl+alt+c
    wait_for 30 palette_sized 920 920 || fail "Ctrl+Alt+C did not open the wheel ($(palette_geometry))"
    read -r x y _ < <(palette_geometry)
  done
  close_palette
  ;;
drop)
  # A folder of its own, so that the PDF is the list's first row.
  mkdir -p "$work/to drop"
  cp "$pdf" "$work/to drop/"
  start_thunar "$work/to drop" 2
  # Nothing selected in Thunar: the shortcut gives the drop screen.
  xdotool mousemove 1100 150
  xdotool key ctrl+alt+c
  wait_for 10 palette_sized 320 300 || fail "nothing selected did not give the drop screen ($(palette_geometry))"
  shot drop-screen
  # The PDF's row in Thunar (the first, under the column headers), dragged onto the drop screen.
  read -r px py pw ph < <(palette_geometry)
  rx=560 ry=307
  xdotool mousemove "$rx" "$ry" mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((rx + (px + pw / 2 - rx) * step / 10)) $((ry + (py + ph / 2 - ry) * step / 10))
    sleep 0.1
  done
  sleep 0.3
  palette_visible || fail "the press that started the drag hid the palette"
  xdotool mouseup 1
  wait_for 20 palette_sized 460 460 || fail "the dropped file did not open the wheel ($(palette_geometry))"
  shot dropped
  ;;
*) fail "unknown part $part" ;;
esac
stop_sorvane
echo "thunar $part end-to-end: passed"
