#!/usr/bin/env bash
# The main gesture end to end, in a private desktop session (x_session.sh): a file manager (the
# fake one, WM_CLASS "Thunar") is in front with a PDF selected, Ctrl+Alt+C opens the wheel around
# the pointer with that file, and the clipboard the copy request borrowed is given back. Then the
# wheel's dismissal: a click on its transparent middle reaches the file manager beneath, Escape
# gives the focus back to the file manager, a click elsewhere hides it.
# With "export": the wheel's "Export PNG" is clicked, then the button that starts the job, and the
# pages appear as PNGs beside the PDF.
# Usage: flow_test.sh SORVANE FAKE_FILE_MANAGER FIND_ACCESSIBLE SHOTS [export]
set -euo pipefail
sorvane=$(readlink -f "$1")
fake_fm=$2
find_accessible=$3
shots=$4
part=${5:-selection}
here=$(dirname "$0")
. "$here/lib.sh"
mkdir -p "$shots"
fresh_home
trap 'cleanup_processes; rm -rf "$work"' EXIT

# A two-page PDF with a name that needs care.
mkdir -p "$work/files"
printf '%%%%MediaBox 0 0 300 300\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 40 150 Td (Page) Tj ET\n' > "$work/page.txt"
pdf="$work/files/Relatório.final.pdf"
mutool create -o "$pdf" "$work/page.txt" "$work/page.txt"

# Something of the user's on the clipboard, which the copy request must give back.
printf 'keep me' | xclip -selection clipboard -i
"$fake_fm" "$work/fm.log" "$pdf" &
fm_pid=$!
wait_for 10 grep -q ready "$work/fm.log" || fail "the file manager did not start"
fm_window=$(xdotool search --sync --onlyvisible --class Thunar | head -1)
# On a slow start the window manager may map it without the focus; then it is asked to activate it.
wait_for 5 test "$(active_window)" = "$fm_window" || xdotool windowactivate "$fm_window" || true
wait_for 10 test "$(active_window)" = "$fm_window" || fail "the file manager is not the active window"

# Accessibility on, so that the palette's buttons can be found by name.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane

open_wheel() {
  xdotool mousemove 640 400
  xdotool key ctrl+alt+c
  # The first opening also connects to the accessibility bus, which takes long on a loaded machine.
  wait_for 30 palette_sized 460 460 || fail "Ctrl+Alt+C did not open the wheel ($(palette_geometry)): $(cat "$work/app.log")"
}

open_wheel
read -r x y _ < <(palette_geometry)
[ "$x" -eq $((640 - 230)) ] && [ "$y" -eq $((400 - 230)) ] || fail "the wheel is not centred on the pointer: $x $y"
grep -q copy "$work/fm.log" || fail "the file manager was not asked to copy its selection"
shot 1-wheel
[ "$(xclip -selection clipboard -o)" = "keep me" ] || fail "the clipboard was not given back: $(xclip -selection clipboard -o)"
xclip -selection clipboard -o -t TARGETS | grep -qx UTF8_STRING || fail "the clipboard lost its text target"

if [ "$part" = export ]; then
  # "Export PNG" is the third of nine wheel entries for one PDF: entry i of n sits at the angle
  # i * 360/n - 90 degrees, on the label radius ((0.218 s + s/2 - 14) / 2 + 1) from the centre.
  read -r dx dy < <(awk 'BEGIN { s = 460; n = 9; i = 2; pi = atan2(0, -1);
    L = (0.218 * s + s / 2 - 14) / 2 + 1; a = i * 2 * pi / n - pi / 2;
    printf "%d %d\n", L * cos(a), L * sin(a) }')
  xdotool mousemove $((640 + dx)) $((400 + dy)) click 1
  wait_for 10 palette_sized 380 510 || fail "Export PNG did not open its options ($(palette_geometry))"
  shot 2-options
  button=$(wait_for 20 "$find_accessible" "$app_pid" "Export to PNG" && "$find_accessible" "$app_pid" "Export to PNG") ||
    fail "the button that starts the job was not found"
  xdotool mousemove $button click 1
  wait_for 60 test -s "$work/files/Relatório.final-page-2.png" || fail "the pages were not exported"
  test -s "$work/files/Relatório.final-page-1.png" || fail "the first page was not exported"
  wait_for 10 palette_sized 380 410 || fail "the finished screen did not appear ($(palette_geometry))"
  shot 3-finished
  stop_sorvane
  echo "export end-to-end: passed"
  exit 0
fi

# A click on the transparent middle of the wheel reaches the file manager beneath and hides
# the palette.
xdotool mousemove 640 400 click 1
wait_for 5 grep -q "press 1 640 400" "$work/fm.log" || fail "the click on the middle did not reach the file manager"
wait_for 5 palette_hidden || fail "a click on the middle did not hide the palette"
shot 2-middle-click

# Escape hides it and gives the focus back to the file manager.
open_wheel
[ "$(active_window)" != "$fm_window" ] || fail "the palette did not take the focus"
xdotool key Escape
wait_for 5 palette_hidden || fail "Escape did not hide the palette"
wait_for 5 test "$(active_window)" = "$fm_window" || fail "the file manager did not get the focus back"

# A click elsewhere hides it; the click still reaches its window.
open_wheel
xdotool mousemove 1200 750 click 1
wait_for 5 palette_hidden || fail "a click elsewhere did not hide the palette"
wait_for 5 grep -q "press 1 1200 750" "$work/fm.log" || fail "the click elsewhere did not reach the file manager"

# A click on the wheel itself keeps it open.
open_wheel
xdotool mousemove 640 $((400 - 158)) click 1
sleep 0.3
palette_visible || fail "a click on a segment hid the palette"
grep -q "press 1 640 242" "$work/fm.log" && fail "a click on a segment went through to the file manager"
shot 3-segment-click
xdotool key Escape

# `sorvane select` opens the wheel for those files too.
"$sorvane" select "$pdf" || fail "select failed"
wait_for 10 palette_sized 460 460 || fail "select did not open the wheel"
xdotool key Escape
wait_for 5 palette_hidden || fail "Escape did not hide the palette"

# A file manager whose icons are in the accessibility tree: the wheel surrounds the selected
# icon (at the top left, so the wheel is held 8 inside the screen) instead of the pointer.
kill "$fm_pid"; wait "$fm_pid" 2>/dev/null || true
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$fake_fm" "$work/fm-accessible.log" "$pdf" &
fm_pid=$!
wait_for 10 grep -q ready "$work/fm-accessible.log" || fail "the accessible file manager did not start"
wait_for 5 active_is_file_manager || fail "the accessible file manager is not the active window"
# The icon search has a fraction of a second; on a loaded machine a search (the first one also
# connects to the accessibility bus) can run out of it and fall back to the pointer, so the
# gesture gets a few tries, a second apart.
anchored() {
  xdotool mousemove 900 600
  xdotool key ctrl+alt+c
  wait_for 10 palette_sized 460 460 || fail "the wheel did not open over the accessible file manager"
  [ "$(palette_geometry | cut -d' ' -f1-2)" = "8 8" ]
}
for try in 1 2 3 4; do
  anchored && break
  [ "$try" -lt 4 ] || fail "the wheel is not around the icon: $(palette_geometry)"
  xdotool key Escape
  wait_for 5 palette_hidden || fail "Escape did not hide the palette"
  wait_for 5 active_is_file_manager || fail "the accessible file manager is not the active window"
  sleep 1
done
shot 4-anchored
stop_sorvane
echo "flow end-to-end: passed"
