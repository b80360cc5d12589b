#!/usr/bin/env bash
# The tray application on a Wayland compositor without X (wayland_session.sh): it starts on Qt's
# Wayland platform, `sorvane select` hands it a PDF and shows the wheel with that file, the
# wheel's "Export PNG" and the options' "Export to PNG" (pressed through their accessible
# actions, since nothing can move the pointer here) write the pages beside the PDF, `sorvane open`
# shows the palette again, and `sorvane quit` ends it cleanly.
# Usage: wayland_test.sh SORVANE FIND_ACCESSIBLE SHOTS
set -euo pipefail
sorvane=$(readlink -f "$1")
find_accessible=$2
shots=$3
here=$(dirname "$0")
. "$here/lib.sh"
mkdir -p "$shots"
rm -f "$shots"/*.png
fresh_home
trap 'cleanup_processes; rm -rf "$work"' EXIT

# shot NAME: the compositor's output as $shots/NAME.png (weston's screenshooter writes into the
# current folder).
shot() {
  (cd "$work" && rm -f wayland-screenshot-*.png && timeout 10 weston-screenshooter >/dev/null 2>&1 &&
    mv wayland-screenshot-*.png "$shots/$1.png") || echo "note: no screenshot $1" >&2
}
# press NAME: presses the showing element of that accessible name.
press() {
  wait_for 30 "$find_accessible" --press "$app_pid" "$1" || fail "\"$1\" could not be pressed: $(cat "$work/app.log")"
}
# showing NAME: true when an element of that name is on screen (found, not pressed).
showing() { "$find_accessible" --showing "$app_pid" "$1" >/dev/null 2>&1; }
# The palette shows the wheel with the PDF, or the drop screen.
palette_shown() { showing "$wheel_entry" || showing "Choose files"; }

wheel_entry="Export to PNG. Every page, beautifully crisp"
mkdir -p "$work/files"
printf '%%%%MediaBox 0 0 300 300\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 40 150 Td (Page) Tj ET\n' > "$work/page.txt"
pdf="$work/files/Relatório [final].pdf"
mutool create -o "$pdf" "$work/page.txt" "$work/page.txt"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane
kill -0 "$app_pid" 2>/dev/null || fail "sorvane did not stay up: $(cat "$work/app.log")"
grep -q 'platform plugin' "$work/app.log" && fail "Qt's Wayland platform is missing: $(cat "$work/app.log")"

# `select` opens the wheel with the PDF; its "Export PNG" leads to the options, whose button
# starts the job.
"$sorvane" select "$pdf" || fail "sorvane select failed"
wait_for 30 "$find_accessible" "$app_pid" "$wheel_entry" || fail "the wheel did not show the PDF's actions: $(cat "$work/app.log")"
shot 1-wheel
press "$wheel_entry"
sleep 0.3
shot 2-options
press "Export to PNG"
wait_for 60 test -s "$work/files/Relatório [final]-page-2.png" || fail "the pages were not exported: $(cat "$work/app.log")"
test -s "$work/files/Relatório [final]-page-1.png" || fail "the first page was not exported"
shot 3-finished

# "Done" leads back to the wheel; its dismiss button hides the palette, and `open` brings it back.
press "Done"
wait_for 10 showing "$wheel_entry" || fail "Done did not lead back to the wheel"
press "Dismiss (Escape)"
wait_for 10 eval '! palette_shown' || fail "the dismiss button did not hide the palette"
"$sorvane" open || fail "sorvane open failed"
wait_for 30 palette_shown || fail "sorvane open did not show the palette: $(cat "$work/app.log")"
shot 4-open

"$sorvane" quit || fail "sorvane quit failed"
wait "$app_pid" || fail "the instance did not exit cleanly: $(cat "$work/app.log")"
app_pid=
echo "wayland end-to-end: passed"
