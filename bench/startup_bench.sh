#!/usr/bin/env bash
# Start-up of the command line: the shared libraries it loads, `sorvane --version` beside
# `qpdf --version`, how soon `sorvane run` starts on the first page of a one-page PDF (the moment
# its text reading or rendering begins, with the CPU used until then) and the CPU of whole runs.
# Usage: bench/startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-40}
sorvane="$build/bin/sorvane"
work=$(mktemp -d /tmp/sorvane-startup-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%%%%MediaBox 0 0 612 792\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 72 700 Td (One page) Tj ET\n' >"$work/page.txt"
mutool create -o "$work/one.pdf" "$work/page.txt"
mkdir "$work/out"

echo "shared libraries of the command line: $(ldd "$sorvane" | wc -l)"
LD_DEBUG=statistics "$sorvane" --version 2>&1 >/dev/null | grep -E 'total startup time|final number of relocations:' |
  sed 's/^ *[0-9]*: *//'
hyperfine -N --warmup 5 --runs "$runs" "$sorvane --version" "qpdf --version"
for action in extract_text pdf_png pdf_jpeg; do
  "$build/bin/bench_startup" "$sorvane" "$work/one.pdf" "$action" "$runs"
done
perf stat -r 20 -e task-clock "$sorvane" --version 2>&1 >/dev/null | grep -E 'task-clock|elapsed'
for action in extract_text pdf_png pdf_jpeg; do
  echo "$action, whole process:"
  perf stat -r 20 -e task-clock "$sorvane" run --action "$action" --destination "$work/out" -- "$work/one.pdf" \
    2>&1 >/dev/null | grep -E 'task-clock|elapsed'
done
