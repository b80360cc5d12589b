#!/usr/bin/env bash
# Start-up of the command line: the shared libraries it loads, `sorvane --version` beside
# `qpdf --version`, and how soon `sorvane run` reaches the first page of a one-page PDF
# (extract_text: MuPDF only; pdf_png: the image module is opened for the first encoding).
# Usage: bench/startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-40}
sorvane="$build/bin/sorvane"
work=$(mktemp -d /tmp/sorvane-startup-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%%%%MediaBox 0 0 612 792\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 72 700 Td (One page) Tj ET\n' >"$work/page.txt"
mutool create -o "$work/one.pdf" "$work/page.txt"

echo "shared libraries of the command line: $(ldd "$sorvane" | wc -l)"
LD_DEBUG=statistics "$sorvane" --version 2>&1 >/dev/null | grep -E 'total startup time|final number of relocations:' |
  sed 's/^ *[0-9]*: *//'
hyperfine -N --warmup 5 --runs "$runs" "$sorvane --version" "qpdf --version"
for action in extract_text pdf_png; do
  "$build/bin/bench_startup" "$sorvane" "$work/one.pdf" "$action" "$runs"
done
