#!/usr/bin/env bash
# 100 photos resized to 1600 px PNGs in one job, beside a serial loop of vipsthumbnail over the
# same photos (one process per photo, as a script would run it). With a second build folder, that
# build's sorvane runs the same job too (for example main's, before the inputs ran in parallel).
# Usage: bench/many_photos_bench.sh BUILD_DIR [WORK_DIR] [OTHER_BUILD_DIR]
# RUNS (5) and WARMUP (1) set hyperfine's runs. Prints a hyperfine table (Markdown) and the bytes
# each command wrote.
set -euo pipefail

build=$(realpath "${1:?usage: many_photos_bench.sh BUILD_DIR [WORK_DIR] [OTHER_BUILD_DIR]}")
work=${2:-$(mktemp -d /tmp/sorvane-photos-XXXXXX)}
other=${3:-}
sorvane="$build/bin/sorvane"
[ -x "$sorvane" ] || { echo "sorvane not built in $build" >&2; exit 2; }
for tool in hyperfine vipsthumbnail /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
mkdir -p "$work/photos"
cd "$work"

# Ten 12 MP scenes (4000 x 3000) as a camera writes them: soft clouds of colour with sensor noise,
# JPEG quality 90; each under ten names, IMG_0001.jpg ... IMG_0100.jpg.
if [ ! -f photos/IMG_0100.jpg ]; then
  for s in $(seq 0 9); do
    /usr/bin/convert -seed "$s" -size 800x600 plasma:fractal -blur 0x2 -resize 4000x3000 \
      -attenuate 0.4 +noise Gaussian -quality 90 "scene-$s.jpg"
  done
  for i in $(seq 1 100); do cp "scene-$((i % 10)).jpg" "photos/$(printf 'IMG_%04d.jpg' "$i")"; done
  rm -f scene-*.jpg
fi

fresh='rm -rf out && mkdir -p out'
commands=(-n "sorvane run resize, 100 photos" "$sorvane run --action resize --destination out photos/*.jpg"
          -n "vipsthumbnail -s 1600, serial loop" 'for f in photos/*.jpg; do vipsthumbnail "$f" -s 1600 -o "$PWD/out/%s.png"; done')
if [ -n "$other" ]; then
  commands+=(-n "other build: sorvane run resize, 100 photos"
             "$(realpath "$other")/bin/sorvane run --action resize --destination out photos/*.jpg")
fi
echo "## resize, 100 photos of 12 MP to 1600 px PNGs"
hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-5}" --prepare "$fresh" --export-markdown many.md "${commands[@]}"
cat many.md

bytes() { du -cb "$@" | tail -1 | cut -f1; }
rm -rf out && mkdir out && "$sorvane" run --action resize --destination out photos/*.jpg > /dev/null 2>&1
mkdir out/v && for f in photos/*.jpg; do vipsthumbnail "$f" -s 1600 -o "$PWD/out/v/%s.png"; done
echo "bytes: sorvane $(bytes out/*.png), vipsthumbnail $(bytes out/v/*.png)"
