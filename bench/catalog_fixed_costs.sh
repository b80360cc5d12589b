#!/usr/bin/env bash
# What a short catalog job adds to the bare tool that does its work: `sorvane run` beside the same
# tool with the same arguments, unconfined, for mp4 to mp3 (ffmpeg), PDF compression (qpdf), PNG to
# WebP (ImageMagick) and Markdown to docx (pandoc); then the parts of the difference measured alone
# (start-up with inspection, one ffprobe, bwrap around /bin/true, the result checks) and the CPU
# time of each pair with every child process counted.
# Usage: bench/catalog_fixed_costs.sh BUILD_DIR [WORK_DIR]   (RUNS=10 by default)
set -euo pipefail

build=$(realpath "${1:?usage: catalog_fixed_costs.sh BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d /tmp/sorvane-catalog-bench-XXXXXX)}
sorvane="$build/bin/sorvane"
[ -x "$sorvane" ] || { echo "sorvane not built in $build" >&2; exit 2; }
for tool in hyperfine perf ffmpeg ffprobe qpdf pandoc bwrap /usr/bin/convert /usr/bin/identify unzip; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"
runs=${RUNS:-10}

# Inputs: a 30 s 720p clip with sound, a 36-page manual, a 6 MP picture, a Markdown report.
[ -f clip.mp4 ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=30:duration=30 \
  -f lavfi -i sine=frequency=440:duration=30 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest clip.mp4
[ -f manual.pdf ] || cp /usr/share/doc/libtasn1-doc/libtasn1.pdf manual.pdf 2>/dev/null ||
  qpdf --empty --pages "$(find /usr/share/doc -name '*.pdf' | head -1)" -- manual.pdf
[ -f photo.png ] || /usr/bin/convert -size 3000x2000 plasma:fractal -seed 7 photo.png
if [ ! -f Report.md ]; then
  {
    echo "# Quarterly report"
    for chapter in 1 2 3 4 5 6; do
      echo; echo "## Chapter $chapter"; echo
      for paragraph in 1 2 3; do
        echo "Paragraph $paragraph of chapter $chapter: revenue, costs and the outlook, with *emphasis* and a [link](https://example.org)."
        echo
      done
      echo "| Item | Amount |"; echo "|---|---:|"; echo "| Tea | 3.50 |"; echo "| Coffee | 4.20 |"
    done
  } > Report.md
fi

# Each pair: the job, then the bare tool with the job's arguments (the job's quality defaults:
# 0.9, so 294k for mp3 and 90 for WebP), each run into an emptied folder.
pairs=(
  "mp3|convert.mp3 clip.mp4|ffmpeg -hide_banner -loglevel error -nostdin -y -protocol_whitelist file,pipe -i file:clip.mp4 -map 0:a:0 -vn -c:a libmp3lame -b:a 294k -map_metadata -1 o/clip.mp3"
  "qpdf|tool.compress manual.pdf|qpdf --object-streams=generate --recompress-flate --compression-level=9 manual.pdf o/manual-compressed.pdf"
  "webp|convert.webp photo.png|/usr/bin/convert -limit memory 128MiB -limit map 256MiB -limit disk 512MiB -limit time 60 photo.png[0] -auto-orient -strip -quality 90 o/photo.webp"
  "docx|convert.docx Report.md|pandoc --from=markdown --to=docx Report.md -o o/Report.docx"
)
fresh='rm -rf o && mkdir o'
prepare="sh -c '$fresh'" # hyperfine -N runs its preparation without a shell too
for pair in "${pairs[@]}"; do
  IFS='|' read -r name job bare <<<"$pair"
  echo "## $name: wall time, side by side"
  hyperfine -N --warmup 1 --runs "$runs" --prepare "$prepare" --export-markdown "$name.md" \
    -n "sorvane run $job" "$sorvane run --action ${job% *} --destination o ${job#* }" \
    -n "bare tool" "$bare"
  cat "$name.md"
  echo "## $name: CPU time of the whole process tree (task-clock, ms)"
  for command in "$sorvane run --action ${job% *} --destination o ${job#* }" "$bare"; do
    perf stat -r "$runs" -e task-clock -x, sh -c "$fresh && exec $command" 2>&1 >/dev/null | tail -1 | cut -d, -f1
  done
done

echo "## the parts, alone (CPU ms, task-clock)"
ffmpeg -hide_banner -loglevel error -y -i clip.mp4 -vn -c:a libmp3lame -b:a 294k clip.mp3
/usr/bin/convert photo.png -quality 90 photo.webp
pandoc Report.md -o Report.docx
for command in "$sorvane --version" "$sorvane inspect clip.mp4" "$sorvane inspect photo.png" \
  "bwrap --ro-bind / / --dev /dev --proc /proc --unshare-net --unshare-pid --die-with-parent --new-session /bin/true" \
  "ffprobe -v error -protocol_whitelist file,pipe -show_format -show_streams -of json file:clip.mp4" \
  "ffprobe -v error -protocol_whitelist file,pipe -show_format -show_streams -of json file:clip.mp3" \
  "ffprobe -version" "/usr/bin/convert -version" "/usr/bin/identify photo.webp" "unzip -tqq Report.docx"; do
  printf '%s\t%s\n' "$(perf stat -r "$runs" -e task-clock -x, $command 2>&1 >/dev/null | tail -1 | cut -d, -f1)" "$command"
done
