#!/usr/bin/env bash
# Page images, merging and page operations side by side with the usual tools, on a real text PDF
# from /usr/share and a scanned PDF made from it, plus the peak memory of a 500-page export.
# Usage: bench/page_images_bench.sh BUILD_DIR [WORK_DIR]
# Prints hyperfine tables (Markdown), the bytes each command wrote, and /usr/bin/time -v figures.
set -euo pipefail

build=$(realpath "${1:?usage: page_images_bench.sh BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d /tmp/sorvane-pages-XXXXXX)}
sorvane="$build/bin/sorvane"
[ -x "$sorvane" ] || { echo "sorvane not built in $build" >&2; exit 2; }
for tool in hyperfine mutool pdftoppm qpdf /usr/bin/convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
text_source=/usr/share/doc/libtasn1-doc/libtasn1.pdf
[ -f "$text_source" ] || { echo "missing $text_source (package libtasn1-doc)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"

# text36.pdf: 36 real letter pages of a typeset manual.
[ -f text36.pdf ] || cp "$text_source" text36.pdf
# scan12.pdf: 12 of those pages as colour scans (paper tint, sensor noise, a slight skew), one
# JPEG per page at 144 dpi.
if [ ! -f scan12.pdf ]; then
  mutool draw -q -r 144 -o 'scan-%d.pnm' text36.pdf 1-12 2>/dev/null
  for i in $(seq 1 12); do
    /usr/bin/convert "scan-$i.pnm" -type TrueColor \( +clone -fill '#f1e6cc' -colorize 100 \) \
      -compose multiply -composite -attenuate 0.5 +noise Gaussian -rotate 0.4 -gravity center \
      -extent 1224x1584 -quality 85 "scan-$i.jpg"
    printf '%%%%MediaBox 0 0 612 792\n%%%%Image Im0 scan-%d.jpg\nq 612 0 0 792 0 0 cm /Im0 Do Q\n' "$i" > "scan-$i.txt"
  done
  mutool create -o scan12.pdf $(for i in $(seq 1 12); do echo "scan-$i.txt"; done)
  rm -f scan-*.pnm scan-*.jpg scan-*.txt
fi
# Two 250-page inputs for merging: the manual seven times over, and scans, the manual and more.
[ -f a250.pdf ] || { qpdf --empty --pages $(printf 'text36.pdf %.0s' 1 2 3 4 5 6 7) -- t252.pdf &&
                     qpdf --empty --pages t252.pdf 1-250 -- a250.pdf && rm t252.pdf; }
[ -f b250.pdf ] || qpdf --empty --pages scan12.pdf scan12.pdf a250.pdf 1-226 -- b250.pdf
[ -f book500.pdf ] || qpdf --empty --pages a250.pdf a250.pdf -- book500.pdf

fresh='rm -rf out && mkdir -p out'
bytes() { du -cb "$@" | tail -1 | cut -f1; }

for pdf in text36.pdf scan12.pdf; do
  echo "## pdf_png, $pdf at 144 dpi"
  hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown "png-$pdf.md" \
    -n "sorvane run pdf_png" "$sorvane run --action pdf_png --destination out $pdf" \
    -n "mutool draw -r 144" "mutool draw -q -r 144 -o out/page-%d.png $pdf"
  cat "png-$pdf.md"
  rm -rf out && mkdir out && "$sorvane" run --action pdf_png --destination out "$pdf" > /dev/null
  mkdir out/m && mutool draw -q -r 144 -o out/m/page-%d.png "$pdf" 2>/dev/null
  echo "bytes: sorvane $(bytes out/*.png), mutool $(bytes out/m/*.png)"

  echo "## pdf_jpeg, $pdf at 144 dpi, quality 0.9"
  hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown "jpeg-$pdf.md" \
    -n "sorvane run pdf_jpeg" "$sorvane run --action pdf_jpeg --destination out $pdf" \
    -n "pdftoppm -jpeg quality=90" "pdftoppm -r 144 -jpeg -jpegopt quality=90 $pdf out/page"
  cat "jpeg-$pdf.md"
  rm -rf out && mkdir out && "$sorvane" run --action pdf_jpeg --destination out "$pdf" > /dev/null
  mkdir out/p && pdftoppm -r 144 -jpeg -jpegopt quality=90 "$pdf" out/p/page
  echo "bytes: sorvane $(bytes out/*.jpg), pdftoppm $(bytes out/p/*.jpg)"
done

echo "## merge_pdf, split_pdf and rotate_pdf against qpdf"
hyperfine --warmup 1 --runs 10 --prepare "$fresh" --export-markdown pages.md \
  -n "sorvane merge 2 x 250" "$sorvane run --action merge_pdf --destination out a250.pdf b250.pdf" \
  -n "qpdf merge 2 x 250" "qpdf --empty --pages a250.pdf b250.pdf -- out/out.pdf" \
  -n "sorvane merge 36 + 12" "$sorvane run --action merge_pdf --destination out text36.pdf scan12.pdf" \
  -n "qpdf merge 36 + 12" "qpdf --empty --pages text36.pdf scan12.pdf -- out/out.pdf" \
  -n "sorvane split 1-100 of 250" "$sorvane run --action split_pdf --option range=1-100 --destination out a250.pdf" \
  -n "qpdf split 1-100 of 250" "qpdf --empty --pages a250.pdf 1-100 -- out/out.pdf" \
  -n "sorvane rotate 250" "$sorvane run --action rotate_pdf --destination out a250.pdf" \
  -n "qpdf rotate 250" "qpdf --rotate=+90 a250.pdf out/out.pdf"
cat pages.md

echo "## peak memory, pdf_png and pdf_jpeg of 500 pages"
for action in pdf_png pdf_jpeg; do
  rm -rf out && mkdir -p out
  /usr/bin/time -v "$sorvane" run --action "$action" --destination out book500.pdf > /dev/null 2> time.txt
  echo "$action: $(grep -E 'Maximum resident set size' time.txt | xargs), $(grep -E 'Elapsed' time.txt | xargs)"
done
