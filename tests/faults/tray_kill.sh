#!/usr/bin/env bash
# The tray application killed (SIGKILL) while it exports a PDF's pages, at random points of the
# job, in a private desktop session (x_session.sh). After each kill: the PDF is byte-identical, no
# page stands under a final name unless every page of a whole run does, no process of the job is
# left; the next start is not blocked by the socket and lock the killed instance left, and it
# sweeps the workspace the job left in the folder.
# Usage: x_session.sh tray_kill.sh SORVANE FIND_ACCESSIBLE PDF POINTS SEED
# Prints one summary line ("tray: ..."); exits 1 on the first failed check.
set -euo pipefail
sorvane=$(readlink -f "$1")
find_accessible=$2
fixture=$3
points=$4
RANDOM=$5
here=$(dirname "$0")
. "$here/../e2e/lib.sh"
fresh_home
trap 'cleanup_processes; rm -rf "$work"' EXIT

folder=$work/files
mkdir -p "$folder"
pdf="$folder/Relatório [final].pdf"
cp "$fixture" "$pdf"
sum=$(sha256sum <"$pdf")
# Every name but the PDF's and the workspaces' (compared as text: the PDF's name holds brackets).
visible() {
  find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | grep -v '^\.sorvane-' | grep -vxF "$(basename "$pdf")" | sort || true
}
workspaces() { find "$folder" -mindepth 1 -maxdepth 1 -name '.sorvane-*' | wc -l; }
no_workspaces() { [ "$(workspaces)" -eq 0 ]; }
placed() { (cd "$folder" && visible | while read -r n; do sha256sum "$n"; done); }
all_placed() { [ "$(placed)" = "$expected" ]; }

# What a whole run places, and how long it takes: the kills are spread over that time.
began=$(date +%s%N)
"$sorvane" run --action pdf_png -- "$pdf" >/dev/null || fail "the timing run failed"
length_ms=$((($(date +%s%N) - began) / 1000000))
expected=$(placed)
visible | while read -r n; do rm -f "$folder/$n"; done

# The wheel for one PDF around the pointer, then "Export PNG" (the third of its nine entries,
# placed as flow_test.sh computes it) and the options' start button, found by its accessible name.
start_export() {
  xdotool mousemove 640 400
  (cd "$folder" && "$sorvane" select "$(basename "$pdf")") || fail "select failed"
  wait_for 30 palette_sized 460 460 || fail "select did not open the wheel ($(palette_geometry))"
  read -r dx dy < <(awk 'BEGIN { s = 460; n = 9; i = 2; pi = atan2(0, -1);
    L = (0.218 * s + s / 2 - 14) / 2 + 1; a = i * 2 * pi / n - pi / 2;
    printf "%d %d\n", L * cos(a), L * sin(a) }')
  xdotool mousemove $((640 + dx)) $((400 + dy)) click 1
  wait_for 10 palette_sized 380 510 || fail "Export PNG did not open its options ($(palette_geometry))"
  local at
  at=$(wait_for 30 "$find_accessible" "$app_pid" "Export to PNG" && "$find_accessible" "$app_pid" "Export to PNG") ||
    fail "the button that starts the job was not found"
  xdotool mousemove $at click 1
}

round=0 whole=0 stale=0 swept=0 leftovers=0
for _ in $(seq "$points"); do
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane
  # The start sweeps what the last kill left.
  wait_for 10 no_workspaces || fail "the start did not sweep the workspaces a kill left: $(ls -a "$folder")"
  swept=$((swept + stale))
  echo "kill point $((++round))" >&2
  start_export
  sleep "$(awk -v r="$RANDOM" -v l="$length_ms" 'BEGIN { printf "%.3f", r / 32768 * l / 1000 }')"
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  [ "$(sha256sum <"$pdf")" = "$sum" ] || fail "the PDF changed"
  if [ -n "$(visible)" ]; then
    all_placed ||
      fail "a part of the pages, or other bytes, under final names after a kill: $(visible | tr '\n' ' ')"
    whole=$((whole + 1))
    visible | while read -r n; do rm -f "$folder/$n"; done
  fi
  pgrep -f -- "$folder" >/dev/null && fail "a process of the job outlived the application"
  stale=$(workspaces)
  # What the killed instance leaves for the next start to get past.
  if [ -S "$XDG_RUNTIME_DIR/sorvane/instance" ] || [ -e "$XDG_RUNTIME_DIR/sorvane/instance.lock" ]; then
    leftovers=$((leftovers + 1))
  fi
done
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_sorvane
wait_for 10 no_workspaces || fail "the last start did not sweep the workspaces a kill left"
swept=$((swept + stale))
# The application still works after all that: a whole export.
start_export
wait_for 60 all_placed ||
  fail "the export after the kills did not place every page: $(visible | tr '\n' ' ')"
stop_sorvane
[ "$(sha256sum <"$pdf")" = "$sum" ] || fail "the PDF changed"
echo "tray: $points SIGKILLs of the application within ${length_ms} ms of the export ($whole after placing every page whole); $swept workspaces left by kills, each swept by the next start; $leftovers kills left the instance socket or lock behind, and every next start got past them"
