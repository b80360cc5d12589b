#!/usr/bin/env bash
# Side-by-side timings of `sorvane run` on catalog conversions against the bare tool that does the
# work, on generated inputs: docx to pdf (LibreOffice), mp4 to mp3 (ffmpeg, a 30 s and a ten-minute
# clip), png to webp (ImageMagick), pdf to pptx (page images and pandoc), md to docx (pandoc); the
# office profile's first and later use within one job; what the sandbox alone costs per tool run and what else every job pays (start-up,
# the probe, the result checks).
# Usage: bench/universal_bench.sh BUILD_DIR [WORK_DIR]
set -euo pipefail

build=$(realpath "${1:?usage: universal_bench.sh BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d /tmp/sorvane-universal-bench-XXXXXX)}
sorvane="$build/bin/sorvane"
[ -x "$sorvane" ] || { echo "sorvane not built in $build" >&2; exit 2; }
for tool in hyperfine soffice ffmpeg pandoc bwrap /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"

# Inputs: a two-page report as Markdown and Word, a 30 s 720p clip with sound, a 12 MP picture.
if [ ! -f Report.md ]; then
  {
    echo "# Quarterly report"
    for chapter in 1 2 3 4 5 6; do
      echo; echo "## Chapter $chapter"; echo
      for paragraph in 1 2 3; do
        echo "Paragraph $paragraph of chapter $chapter: revenue, costs and the outlook for the next quarter, with *emphasis*, **strong words** and a [link](https://example.org)."
        echo
      done
      echo "| Item | Amount |"; echo "|---|---:|"; echo "| Tea | 3.50 |"; echo "| Coffee | 4.20 |"
    done
  } > Report.md
fi
[ -f Report.docx ] || pandoc Report.md -o Report.docx
[ -f Second.docx ] || cp Report.docx Second.docx
[ -f clip.mp4 ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=30:duration=30 \
  -f lavfi -i sine=frequency=440:duration=30 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest clip.mp4
[ -f talk.mp4 ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10:duration=600 \
  -f lavfi -i sine=frequency=440:duration=600 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest talk.mp4
[ -f photo.png ] || /usr/bin/convert -size 4000x3000 plasma:fractal -seed 7 photo.png

fresh='rm -rf out && mkdir -p out'
job() { echo "$sorvane run --action $1 --destination out ${*:2}"; }
runs=${RUNS:-5}

echo "## the sandbox alone: bwrap around /bin/true"
hyperfine --warmup 2 --runs 20 --export-markdown sandbox.md -N \
  -n "bwrap true" "bwrap --ro-bind / / --dev /dev --proc /proc --unshare-net --unshare-pid --die-with-parent --new-session /bin/true" \
  -n "true" "/bin/true"
cat sandbox.md

echo "## what every job pays besides the tool: start-up, the probe and the result checks"
/usr/bin/convert photo.png -resize 50% photo.webp
hyperfine --warmup 2 --runs 10 --export-markdown fixed.md -N \
  -n "sorvane inspect (start-up)" "$sorvane inspect Report.md" \
  -n "ffprobe of the clip" "ffprobe -v error -protocol_whitelist file,pipe -show_format -show_streams -of json clip.mp4" \
  -n "identify of a 3 MP webp" "/usr/bin/identify photo.webp" \
  -n "unzip -tqq of the docx" "unzip -tqq Report.docx"
cat fixed.md

echo "## docx to pdf (LibreOffice)"
# The bare run keeps its profile between runs, as a desktop user's LibreOffice does; the job makes
# its profile in its own workspace.
soffice -env:UserInstallation="file://$work/lo-bare" --headless --convert-to pdf --outdir warm Report.docx >/dev/null 2>&1
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown office.md \
  -n "sorvane run convert.pdf" "$(job convert.pdf Report.docx)" \
  -n "soffice, kept profile" "soffice -env:UserInstallation=file://$work/lo-bare --headless --nologo --nodefault --norestore --convert-to pdf --outdir out Report.docx" \
  -n "soffice, fresh profile" "rm -rf lo-fresh && soffice -env:UserInstallation=file://$work/lo-fresh --headless --nologo --nodefault --norestore --convert-to pdf --outdir out Report.docx"
cat office.md

echo "## the office profile: one document against two in one job"
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown profile.md \
  -n "one docx" "$(job convert.pdf Report.docx)" \
  -n "two docx" "$(job convert.pdf Report.docx Second.docx)"
cat profile.md

echo "## mp4 to mp3 (ffmpeg)"
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown mp3.md \
  -n "sorvane run convert.mp3" "$(job convert.mp3 clip.mp4)" \
  -n "ffmpeg" "ffmpeg -hide_banner -loglevel error -nostdin -y -i clip.mp4 -map 0:a:0 -vn -c:a libmp3lame -b:a 268k -map_metadata -1 out/clip.mp3"
cat mp3.md

echo "## mp4 to mp3 (ffmpeg), ten minutes of sound"
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown mp3-long.md \
  -n "sorvane run convert.mp3" "$(job convert.mp3 talk.mp4)" \
  -n "ffmpeg" "ffmpeg -hide_banner -loglevel error -nostdin -y -i talk.mp4 -map 0:a:0 -vn -c:a libmp3lame -b:a 268k -map_metadata -1 out/talk.mp3"
cat mp3-long.md

echo "## png to webp (ImageMagick)"
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown webp.md \
  -n "sorvane run convert.webp" "$(job convert.webp photo.png)" \
  -n "convert" "/usr/bin/convert -limit memory 128MiB -limit map 256MiB -limit disk 512MiB -limit time 60 photo.png[0] -auto-orient -strip -quality 90 out/photo.webp"
cat webp.md

echo "## pdf to pptx (page images through pandoc), 36 text pages"
if [ ! -f deck36.pdf ]; then
  {
    echo "%%MediaBox 0 0 612 792"; echo "%%Font F1 Helvetica"
    for line in $(seq 1 40); do
      echo "BT /F1 11 Tf 60 $((740 - line * 16)) Td (Line $line of the page: revenue, costs and the outlook for the next quarter.) Tj ET"
    done
  } > deck-page.txt
  mutool create -o deck36.pdf $(for page in $(seq 1 36); do echo deck-page.txt; done)
fi
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown pptx.md \
  -n "sorvane run convert.pptx" "$(job convert.pptx deck36.pdf)"
cat pptx.md

echo "## md to docx (pandoc)"
hyperfine --warmup 1 --runs "$runs" --prepare "$fresh" --export-markdown docx.md \
  -n "sorvane run convert.docx" "$(job convert.docx Report.md)" \
  -n "pandoc" "pandoc --from=markdown --to=docx Report.md -o out/Report.docx"
cat docx.md
