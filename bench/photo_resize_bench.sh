#!/usr/bin/env bash
# One 24 MP photo resized to a 1600 px PNG beside vipsthumbnail, untagged and tagged with a Display
# P3 profile: hyperfine's wall times (each run in emptied folders, one warm-up) and the CPU time of
# each command (perf stat), then the bytes each wrote and how close the two pictures are (PSNR; the
# tagged photo against vipsthumbnail's own conversion to sRGB, since sorvane writes sRGB).
# Usage: bench/photo_resize_bench.sh BUILD_DIR [WORK_DIR]; RUNS (10) sets the runs of each.
set -euo pipefail

build=$(realpath "${1:?usage: photo_resize_bench.sh BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d /tmp/sorvane-resize-XXXXXX)}
sorvane="$build/bin/sorvane"
[ -x "$sorvane" ] || { echo "sorvane not built in $build" >&2; exit 2; }
for tool in hyperfine perf vipsthumbnail vips compare; do
  command -v "$tool" >/dev/null || { echo "missing $tool; run scripts/install-deps" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"

# The inputs of bench/engine_bench.sh: 6000 x 4000 colour noise as a JPEG, untagged, and the same
# converted to Display P3 with the profile embedded, as phone photos are.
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

for photo in colour24 colour24_p3; do
  echo "## resize $photo.jpg to 1600 px: sorvane (A) beside vipsthumbnail (B)"
  sorvane_run="$sorvane run --action resize --destination oa $photo.jpg"
  thumbnail="vipsthumbnail $photo.jpg -s 1600 -o ob/%s.png"
  hyperfine -N --warmup 1 --runs "${RUNS:-10}" --prepare "sh -c 'rm -rf oa ob && mkdir oa ob'" \
    -n "sorvane $photo.jpg" "$sorvane_run" -n "vipsthumbnail $photo.jpg" "$thumbnail"
  for command in "$sorvane_run" "$thumbnail"; do
    cpu=$(perf stat -r "${RUNS:-10}" -e task-clock -x, sh -c "rm -rf oa ob && mkdir oa ob && exec $command" 2>&1 >/dev/null |
      tail -1 | cut -d, -f1)
    echo "CPU ms (task-clock, mean of ${RUNS:-10}): $cpu  ${command%% *}"
  done
  rm -rf oa ob && mkdir oa ob
  "$sorvane" run --action resize --destination oa "$photo.jpg" > /dev/null
  vipsthumbnail "$photo.jpg" -s 1600 -o "ob/%s.png"
  echo "bytes: sorvane $(stat -c %s "oa/$photo.png"), vipsthumbnail $(stat -c %s "ob/$photo.png")"
  echo "PSNR against vipsthumbnail: $(compare -metric PSNR "oa/$photo.png" "ob/$photo.png" null: 2>&1) dB"
  if [ "$photo" = colour24_p3 ]; then
    # vipsthumbnail keeps the Display P3 pixels and their profile; sorvane writes sRGB.
    vipsthumbnail "$photo.jpg" -s 1600 -e srgb -o "ob/%s-srgb.png"
    echo "PSNR against vipsthumbnail -e srgb: $(compare -metric PSNR "oa/$photo.png" "ob/$photo-srgb.png" null: 2>&1) dB"
  fi
done
