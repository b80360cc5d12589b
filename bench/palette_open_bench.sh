#!/usr/bin/env bash
# Key press to the first paint of the wheel with the selection's offers, for 1 and for 100 files
# selected in a file manager (the end-to-end tests' fake one), inside a private desktop session.
# With BENCH_FILE_MANAGER=thunar the real Thunar is in front instead: 1 file selected among 40 in
# its list view and in its icon view (where the wheel should surround the file), and 30 files
# selected; the pointer rests away from the files, so that a wheel around the file shows as
# "anchored" in each run's line.
# Usage: [BENCH_FILE_MANAGER=thunar] bench/palette_open_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(readlink -f "${1:-build}")
runs=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${SORVANE_IN_SESSION:-}" ]; then
  exec env SORVANE_IN_SESSION=1 "$here/../tests/e2e/x_session.sh" "$0" "$build" "$runs"
fi
work=$(mktemp -d)
trap 'kill ${app:-} ${fm:-} 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/files"; chmod 700 "$XDG_RUNTIME_DIR"
printf '%%%%MediaBox 0 0 612 792\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 72 700 Td (Page) Tj ET\n' > "$work/page.txt"
mutool create -o "$work/files/report-001.pdf" "$work/page.txt" "$work/page.txt"
for i in $(seq -w 2 100); do cp "$work/files/report-001.pdf" "$work/files/report-$i.pdf"; done

"$build/bin/sorvane" > "$work/app.log" 2>&1 &
app=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/sorvane/instance" ] && break; sleep 0.1; done

if [ "${BENCH_FILE_MANAGER:-}" = thunar ]; then
  command -v thunar >/dev/null || { echo "thunar is missing; run scripts/install-deps" >&2; exit 1; }
  mkdir -p "$work/forty" "$work/thirty"
  for i in $(seq -w 1 40); do cp "$work/files/report-001.pdf" "$work/forty/notes-$i.pdf"; done
  for i in $(seq -w 1 30); do cp "$work/files/report-001.pdf" "$work/thirty/scan-$i.pdf"; done
  # CASE VIEW_KEY TARGET [SELECT_ALL]: Thunar opens the folder with the target selected.
  thunar_case() {
    local name=$1 view=$2 target=$3 all=${4:-}
    thunar "$target" > "$work/thunar.log" 2>&1 &
    fm=$!
    for _ in $(seq 200); do xdotool search --onlyvisible --class Thunar >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 2
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --class Thunar | head -1)" 2>/dev/null || true
    xdotool key "ctrl+$view"
    [ -n "$all" ] && xdotool key ctrl+a
    sleep 1
    xdotool mousemove 1230 780
    # Thunar in front before the first run.
    for _ in $(seq 50); do xprop -id "$(xdotool getactivewindow)" WM_CLASS 2>/dev/null | grep -q Thunar && break; sleep 0.1; done
    sleep 1
    echo "== Thunar, $name"
    "$build/bin/palette_open_bench" "$build/bin/sorvane" "$runs"
    kill "$fm"; wait "$fm" 2>/dev/null || true
  }
  thunar_case "1 file selected, list view" 2 "$work/forty/notes-17.pdf"
  thunar_case "1 file selected, icon view" 1 "$work/forty/notes-17.pdf"
  thunar_case "30 files selected, list view" 2 "$work/thirty/scan-01.pdf" all
  exit 0
fi

for count in ${BENCH_COUNTS:-1 100}; do
  files=("$work"/files/report-*.pdf)
  "$build/bin/fake_file_manager" "$work/fm-$count.log" "${files[@]:0:$count}" &
  fm=$!
  for _ in $(seq 100); do grep -q ready "$work/fm-$count.log" 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
  xdotool mousemove 640 400
  echo "== $count file(s)"
  "$build/bin/palette_open_bench" "$build/bin/sorvane" "$runs"
  kill "$fm"; wait "$fm" 2>/dev/null || true
done
