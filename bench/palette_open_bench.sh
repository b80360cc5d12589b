#!/usr/bin/env bash
# Key press to the first paint of the wheel with the selection's offers, for 1 and for 100 files
# selected in a file manager (the end-to-end tests' fake one), inside a private desktop session.
# Usage: bench/palette_open_bench.sh BUILD_DIR [RUNS]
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
