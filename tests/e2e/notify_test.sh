#!/usr/bin/env bash
# The notification at the end of a job, end to end in a private desktop session (x_session.sh),
# with a notification server and a file manager's service on its private bus
# (notification_server): a PDF export started from the palette, which is then hidden, ends with a
# notification carrying the jobs screen's headline, the number of files and the buttons "Show in
# Folder" and "Open"; clicking them (the server's ActionInvoked signal) shows the pages in the file
# manager and opens the first with the desktop's default application (xdg-open and a handler
# registered for PNG images). A job that ends with the palette on screen is not told.
# Usage: notify_test.sh SORVANE NOTIFICATION_SERVER FIND_ACCESSIBLE SHOTS
set -euo pipefail
sorvane=$(readlink -f "$1")
server=$2
find_accessible=$3
shots=$4
here=$(dirname "$0")
. "$here/lib.sh"
mkdir -p "$shots"
fresh_home
export XDG_DATA_HOME=$work/data
trap 'cleanup_processes ${server_pid:-}; rm -rf "$work"' EXIT

# The desktop's default application for PNG images: a handler that writes down what it opens.
mkdir -p "$XDG_DATA_HOME/applications"
cat > "$work/viewer.sh" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$work/opened.log"
SCRIPT
chmod +x "$work/viewer.sh"
cat > "$XDG_DATA_HOME/applications/test-viewer.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test viewer
Exec=$work/viewer.sh %f
MimeType=image/png;
ENTRY
printf '[Default Applications]\nimage/png=test-viewer.desktop\n' > "$XDG_CONFIG_HOME/mimeapps.list"

"$server" "$work/bus.log" &
server_pid=$!
wait_for 10 grep -q '^ready' "$work/bus.log" || fail "the notification server did not start"

# A PDF of large pages with a name that needs care: its export takes a few seconds.
mkdir -p "$work/My files [draft]"
printf '%%%%MediaBox 0 0 1400 1400\n%%%%Font F1 Helvetica\nBT /F1 96 Tf 100 700 Td (Page) Tj ET\n' > "$work/page.txt"
pdf="$work/My files [draft]/Relatório 100%.pdf"
pages=()
for _ in $(seq 40); do pages+=("$work/page.txt"); done
mutool create -o "$pdf" "${pages[@]}"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane

# press_named NAME: clicks the palette's element of that accessible name.
press_named() {
  local at
  at=$(wait_for 30 "$find_accessible" "$app_pid" "$1" && "$find_accessible" "$app_pid" "$1") ||
    fail "no \"$1\" on the palette"
  xdotool mousemove $at click 1
}

# export_pages: the wheel for the PDF, its "Export PNG" (the third of nine entries) and the
# button that starts the job.
export_pages() {
  xdotool mousemove 640 400
  "$sorvane" select "$pdf" || fail "select failed"
  wait_for 30 palette_sized 460 460 || fail "select did not open the wheel ($(palette_geometry))"
  read -r dx dy < <(awk 'BEGIN { s = 460; n = 9; i = 2; pi = atan2(0, -1);
    L = (0.218 * s + s / 2 - 14) / 2 + 1; a = i * 2 * pi / n - pi / 2;
    printf "%d %d\n", L * cos(a), L * sin(a) }')
  xdotool mousemove $((640 + dx)) $((400 + dy)) click 1
  wait_for 10 palette_sized 380 510 || fail "Export PNG did not open its options ($(palette_geometry))"
  press_named "Export to PNG"
}

# The notifications of jobs (the one said at start, that this desktop shows no tray, is not one).
job_notifications() { grep '^notify' "$work/bus.log" | awk -F'\t' '$4 != "sorvane"' || true; }
notifications() { job_notifications | grep -c . || true; }
notified() { [ "$(notifications)" -ge "$1" ]; }

# Without a tray, the start says how to open the palette through the same notification server.
wait_for 20 grep -q $'^notify\t[0-9]*\tsorvane\tsorvane\tThis desktop shows no tray icon' "$work/bus.log" ||
  fail "the start said nothing about the missing tray: $(cat "$work/bus.log")"

# With the palette on screen the finished screen says it all: no notification.
export_pages
wait_for 90 palette_sized 380 410 || fail "the finished screen did not appear ($(palette_geometry))"
test -s "$work/My files [draft]/Relatório 100%-page-40.png" || fail "the pages were not exported"
sleep 2
shot 1-finished-on-screen
[ "$(notifications)" -eq 0 ] || fail "a notification came while the palette was on screen: $(cat "$work/bus.log")"
xdotool key Escape
wait_for 5 palette_hidden || fail "Escape did not hide the palette"
rm -f "$work/My files [draft]"/*-page-*.png

# Hidden while the job runs: the end is told.
export_pages
xdotool key Escape
wait_for 5 palette_hidden || fail "Escape did not hide the palette during the job"
test -e "$work/My files [draft]/Relatório 100%-page-40.png" && fail "the job ended before the palette was hidden; make the PDF larger"
wait_for 90 notified 1 ||
  fail "no notification came: $(cat "$work/bus.log")"
shot 2-hidden
IFS=$'\t' read -r _ id app summary body actions timeout < <(job_notifications | head -1)
[ "$app" = sorvane ] || fail "the notification came from \"$app\""
[ "$summary" = "Ready for what’s next." ] || fail "the summary is \"$summary\""
[ "$body" = "40 files · 1 completed. Your originals are preserved." ] || fail "the body is \"$body\""
[ "$actions" = "reveal|Show in Folder|open|Open" ] || fail "the buttons are \"$actions\""
[ "$timeout" = -1 ] || fail "the notification expires after $timeout"
[ "$(notifications)" -eq 1 ] || fail "more than one notification: $(cat "$work/bus.log")"
palette_hidden || fail "the palette came back with the notification"

# "Show in Folder": the file manager is asked to show the pages, as file URIs.
gdbus call --session --dest org.freedesktop.Notifications --object-path /Clicks \
  --method org.sorvane.tests.Clicks.Click "$id" reveal >/dev/null || fail "the click could not be sent"
wait_for 20 grep -q '^show' "$work/bus.log" || fail "Show in Folder asked the file manager nothing"
uris=$(grep '^show' "$work/bus.log" | head -1 | tr '\t' '\n' | grep '^file://')
[ "$(printf '%s\n' "$uris" | wc -l)" -eq 40 ] || fail "not every page was shown: $uris"
first=$(printf '%s\n' "$uris" | head -1)
case $first in *' '* | *ó*) fail "the item shown is not an escaped URI: $first" ;; esac
first=${first#file://}
[ "$(printf '%b' "${first//%/\\x}")" = "$work/My files [draft]/Relatório 100%-page-1.png" ] ||
  fail "the first item shown is $first"

# "Open" on a fresh notification (a server forgets a notification once one of its buttons is
# clicked): the first page opens in the default application.
rm -f "$work/My files [draft]"/*-page-*.png
export_pages
xdotool key Escape
wait_for 5 palette_hidden || fail "Escape did not hide the palette during the job"
wait_for 90 notified 2 ||
  fail "no second notification came"
id=$(job_notifications | sed -n 2p | cut -f2)
gdbus call --session --dest org.freedesktop.Notifications --object-path /Clicks \
  --method org.sorvane.tests.Clicks.Click "$id" open >/dev/null || fail "the click could not be sent"
wait_for 20 test -s "$work/opened.log" || fail "Open opened nothing: $(cat "$work/app.log")"
[ "$(cat "$work/opened.log")" = "$work/My files [draft]/Relatório 100%-page-1.png" ] ||
  fail "Open opened $(cat "$work/opened.log")"
palette_hidden || fail "a button of the notification showed the palette"
stop_sorvane
echo "notify end-to-end: passed"
