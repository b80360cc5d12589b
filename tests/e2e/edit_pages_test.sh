#!/usr/bin/env bash
# The page editor end to end, in a private desktop session (x_session.sh): a three-page PDF is
# selected in a file manager (the fake one), Ctrl+Alt+C opens the wheel, "Edit pages" opens the
# editor, a page is dragged with the real pointer (button held, moved, released), another is moved
# with Ctrl+Right and turned, changes are taken back with Ctrl+Z and done again with Ctrl+Shift+Z
# and Ctrl+Y, and "Save a new PDF" writes the pages in that order and turn beside the original.
# Usage: edit_pages_test.sh SORVANE FAKE_FILE_MANAGER FIND_ACCESSIBLE SHOTS
set -euo pipefail
sorvane=$(readlink -f "$1")
fake_fm=$2
find_accessible=$3
shots=$4
here=$(dirname "$0")
. "$here/lib.sh"
mkdir -p "$shots"
fresh_home
trap 'cleanup_processes; rm -rf "$work"' EXIT

# Three pages that say which they are, under a name that needs care.
mkdir -p "$work/files"
for n in 1 2 3; do
  printf '%%%%MediaBox 0 0 300 300\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 40 150 Td (Page %s) Tj ET\n' "$n" >"$work/page$n.txt"
done
pdf="$work/files/Relatório [draft] 50%.pdf"
mutool create -o "$pdf" "$work/page1.txt" "$work/page2.txt" "$work/page3.txt"

"$fake_fm" "$work/fm.log" "$pdf" &
fm_pid=$!
wait_for 10 grep -q ready "$work/fm.log" || fail "the file manager did not start"
fm_window=$(xdotool search --sync --onlyvisible --class Thunar | head -1)
wait_for 5 test "$(active_window)" = "$fm_window" || xdotool windowactivate "$fm_window" || true
wait_for 10 test "$(active_window)" = "$fm_window" || fail "the file manager is not the active window"

# Accessibility on, so that the palette's parts can be found by name.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane

# locate NAME: the screen centre "X Y" of the palette's element with that accessible name.
locate() {
  wait_for 30 "$find_accessible" --showing "$app_pid" "$1" && "$find_accessible" --showing "$app_pid" "$1"
}

xdotool mousemove 640 400
xdotool key ctrl+alt+c
wait_for 30 palette_sized 460 460 || fail "Ctrl+Alt+C did not open the wheel ($(palette_geometry)): $(cat "$work/app.log")"
at=$(locate "Edit pages. Reorder, rotate, remove") || fail "the wheel has no Edit pages"
xdotool mousemove $at click 1
wait_for 10 palette_sized 440 560 || fail "Edit pages did not open the editor ($(palette_geometry))"
read -r x1 y1 < <(locate "Original page 1") || fail "page 1 was not drawn"
read -r x2 y2 < <(locate "Original page 2") || fail "page 2 was not drawn"
shot 1-editor

# Page 1 dragged by its picture onto the right half of page 2: 2 1 3.
xdotool mousemove "$x1" "$y1" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((x1 + (x2 + 50 - x1) * step / 8)) $((y1 + (y2 - y1) * step / 8))
  sleep 0.05
done
sleep 0.3
shot 2-dragging
xdotool mouseup 1
sleep 0.3
# The dragged page keeps the keyboard: Ctrl+Right moves it on, 2 3 1.
xdotool key ctrl+Right
sleep 0.3
# Page 2, now first, turned.
at=$(locate "Rotate page 2") || fail "page 2 has no turn button"
xdotool mousemove $at click 1
sleep 0.3
shot 3-edited
# Back twice (the turn, then the move), forward twice (the move, then the turn).
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+shift+z
sleep 0.2
xdotool key ctrl+y
sleep 0.3

at=$(locate "Save a new PDF") || fail "the editor has no Save a new PDF"
xdotool mousemove $at click 1
saved="$work/files/Relatório [draft] 50%-edited.pdf"
wait_for 60 test -s "$saved" || fail "the new PDF was not saved: $(ls "$work/files")"
wait_for 10 palette_sized 380 410 || fail "the finished screen did not appear ($(palette_geometry))"
shot 4-saved

# The pages in their new order, the first turned a quarter clockwise.
texts=$(for n in 1 2 3; do mutool draw -F txt -o - "$saved" "$n" 2>/dev/null | tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; echo; done)
[ "$texts" = "$(printf 'Page 2\nPage 3\nPage 1')" ] || fail "the saved pages are in another order: $texts"
turns=$(mutool pages "$saved" | sed -n 's/.*<Rotate v="\([0-9]*\)".*/\1/p' | tr '\n' ' ')
[ "$turns" = "90 0 0 " ] || fail "the saved pages have other turns: $turns"
[ "$(mutool pages "$pdf" | grep -c '<page ')" -eq 3 ] || fail "the original changed"
stop_sorvane
echo "edit pages end-to-end: passed"
