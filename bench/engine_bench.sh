#!/usr/bin/env bash
# Side-by-side timings of `sorvane run` against the usual command-line tools, on generated inputs.
# Usage: bench/engine_bench.sh BUILD_DIR [WORK_DIR]
# Prints hyperfine tables (Markdown) and the peak memory of pdf_png on 500 pages.
set -euo pipefail

build=$(realpath "${1:?usage: engine_bench.sh BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d /tmp/sorvane-bench-XXXXXX)}
sorvane="$build/bin/sorvane"
[ -x "$sorvane" ] || { echo "sorvane not built in $build" >&2; exit 2; }
for tool in hyperfine pdftoppm mutool vipsthumbnail vips qpdf /usr/bin/convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"

# A letter page densely set with 10-point text (about 60 lines), written as mutool create input.
letter_page() {
  local page=$1
  {
    echo "%%MediaBox 0 0 612 792"
    echo "%%Font F1 Helvetica"
    echo "%%Font F2 Times-Roman"
    for line in $(seq 1 60); do
      y=$((760 - line * 12))
      font=F1; [ $((line % 7)) -eq 0 ] && font=F2
      echo "BT /$font 10 Tf 54 $y Td (Page $page line $line: The quick brown fox jumps over the lazy dog; 0123456789 pack my box.) Tj ET"
    done
  }
}

make_pdf() { # OUT PAGES
  local out=$1 pages=$2 files=()
  mkdir -p pages
  for p in $(seq 1 "$pages"); do
    letter_page "$p" > "pages/$p.txt"
    files+=("pages/$p.txt")
  done
  mutool create -o "$out" "${files[@]}"
  rm -rf pages
}

[ -f letter40.pdf ] || make_pdf letter40.pdf 40
[ -f book500.pdf ] || make_pdf book500.pdf 500
[ -f a250.pdf ] || make_pdf a250.pdf 250
[ -f b250.pdf ] || cp a250.pdf b250.pdf
# A 24-megapixel photo-like JPEG (6000 x 4000): smooth gradients with noise.
if [ ! -f photo24.jpg ]; then
  vips gaussnoise noise.v 6000 4000 --sigma 20 --mean 128
  vips cast noise.v photo24.jpg uchar
  rm -f noise.v
fi
# The same size in colour: untagged, and tagged with a Display P3 profile as phone photos are.
if [ ! -f colour24.jpg ] || [ ! -f colour24_p3.jpg ]; then
  vips gaussnoise red.v 6000 4000 --sigma 20 --mean 128
  vips gaussnoise green.v 6000 4000 --sigma 30 --mean 100
  vips gaussnoise blue.v 6000 4000 --sigma 25 --mean 150
  vips bandjoin "red.v green.v blue.v" rgb.v
  vips cast rgb.v colour.v uchar
  vips copy colour.v colour24.jpg
  vips icc_transform colour.v colour24_p3.jpg p3 --input-profile srgb
  rm -f red.v green.v blue.v rgb.v colour.v
fi

fresh='rm -rf out && mkdir -p out'

echo "## pdf_png, 40 text-heavy letter pages at 144 dpi"
hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown pdf_png.md \
  -n "sorvane run pdf_png" "$sorvane run --action pdf_png --destination out letter40.pdf" \
  -n "pdftoppm -r 144 -png" "pdftoppm -r 144 -png letter40.pdf out/page" \
  -n "mutool draw -r 144" "mutool draw -q -r 144 -o out/page-%d.png letter40.pdf"
cat pdf_png.md

echo "## resize, 24 MP JPEG to 1600 px PNG"
hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown resize.md \
  -n "sorvane run resize" "$sorvane run --action resize --destination out photo24.jpg" \
  -n "vipsthumbnail -s 1600" "vipsthumbnail photo24.jpg -s 1600 -o out/%s.png" \
  -n "convert -resize 1600x1600" "/usr/bin/convert photo24.jpg -resize 1600x1600 out/photo.png"
cat resize.md

echo "## resize, 24 MP colour JPEG to 1600 px PNG: untagged, and Display P3 converted to sRGB"
hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown resize_colour.md \
  -n "sorvane run resize (untagged)" "$sorvane run --action resize --destination out colour24.jpg" \
  -n "sorvane run resize (Display P3)" "$sorvane run --action resize --destination out colour24_p3.jpg" \
  -n "vipsthumbnail -s 1600 (untagged)" "vipsthumbnail colour24.jpg -s 1600 -o out/%s.png"
cat resize_colour.md

echo "## merge_pdf, two 250-page PDFs"
hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown merge.md \
  -n "sorvane run merge_pdf" "$sorvane run --action merge_pdf --destination out a250.pdf b250.pdf" \
  -n "qpdf --empty --pages" "qpdf --empty --pages a250.pdf b250.pdf -- out/out.pdf"
cat merge.md

echo "## peak memory, pdf_png of 500 pages"
rm -rf out && mkdir -p out
/usr/bin/time -v "$sorvane" run --action pdf_png --destination out book500.pdf > /dev/null 2> time.txt
grep -E "Maximum resident set size|Elapsed" time.txt
