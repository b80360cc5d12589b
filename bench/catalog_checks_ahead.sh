#!/usr/bin/env bash
# The two catalog jobs whose result check or inspection cost most, beside their bare tool: mp4 to
# mp3 (ffmpeg; the result's ffprobe check is started during the encode and held after its
# start-up) and PNG to WebP (ImageMagick; the PNG inspected from its chunks, the result checked by
# `identify`, which decodes it). farm-bench pairs A B A B, medians; then the CPU time of the whole
# process tree (perf stat, every child counted) and of the parts alone. With a second build
# directory, the same rows for it, so that two builds are compared in one call.
# Usage: bench/catalog_checks_ahead.sh BUILD_DIR [BASELINE_BUILD_DIR] [WORK_DIR]   (RUNS=10)
set -euo pipefail

builds=("$(realpath "${1:?usage: catalog_checks_ahead.sh BUILD_DIR [BASELINE_BUILD_DIR] [WORK_DIR]}")")
[ -n "${2:-}" ] && builds+=("$(realpath "$2")")
work=${3:-$(mktemp -d /tmp/sorvane-checks-ahead-XXXXXX)}
for tool in farm-bench perf ffmpeg ffprobe /usr/bin/convert /usr/bin/identify; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"
runs=${RUNS:-10}

# The inputs of bench/catalog_fixed_costs.sh: a 30 s 720p clip with sound and a 6 MP picture.
[ -f clip.mp4 ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=30:duration=30 \
  -f lavfi -i sine=frequency=440:duration=30 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest clip.mp4
[ -f photo.png ] || /usr/bin/convert -size 3000x2000 plasma:fractal -seed 7 photo.png
[ -f photo.webp ] || /usr/bin/convert photo.png -quality 90 photo.webp

bare_mp3="ffmpeg -hide_banner -loglevel error -nostdin -y -protocol_whitelist file,pipe -i file:clip.mp4 -map 0:a:0 -vn -c:a libmp3lame -b:a 294k -map_metadata -1 ob/clip.mp3"
bare_webp="/usr/bin/convert -limit memory 128MiB -limit map 256MiB -limit disk 512MiB -limit time 60 photo.png[0] -auto-orient -strip -quality 90 ob/photo.webp"
cpu() { perf stat -r "$runs" -e task-clock -x, "$@" 2>&1 >/dev/null | tail -1 | cut -d, -f1; }

for build in "${builds[@]}"; do
  sorvane="$build/bin/sorvane"
  for row in "convert.mp3 clip.mp4|$bare_mp3" "convert.webp photo.png|$bare_webp"; do
    job=${row%%|*}
    bare=${row#*|}
    echo "## $build: sorvane run --action $job (A) beside the bare tool (B)"
    farm-bench -n "$runs" --timeout 900 --vs "sh -c 'rm -rf ob && mkdir ob && exec $bare'" -- \
      sh -c "rm -rf oa && mkdir oa && exec $sorvane run --action ${job% *} --destination oa ${job#* }"
    printf 'CPU of the tree, ms: job %s, bare tool %s\n' \
      "$(cpu sh -c "rm -rf oa && mkdir oa && exec $sorvane run --action ${job% *} --destination oa ${job#* }")" \
      "$(cpu sh -c "rm -rf ob && mkdir ob && exec $bare")"
  done
  printf 'CPU ms, sorvane inspect photo.png: %s\n' "$(cpu "$sorvane" inspect "$work/photo.png")"
done

echo "## the checks alone (CPU ms)"
for command in "ffprobe -v error -protocol_whitelist file,pipe -show_format -show_streams -of json file:clip.mp4" \
  "ffprobe -version" "/usr/bin/identify photo.webp" "/usr/bin/identify -version"; do
  printf '%s\t%s\n' "$(cpu $command)" "$command"
done
