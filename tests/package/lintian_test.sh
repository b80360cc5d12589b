#!/usr/bin/env bash
# lintian finds no error in the package (warnings and notes are printed, not failed on).
# Usage: lintian_test.sh OUTDIR
set -euo pipefail
command -v lintian >/dev/null || { echo "FAIL: lintian is missing; run scripts/install-deps" >&2; exit 1; }
deb=$(ls "$1"/sorvane_*_amd64.deb)
status=0
report=$(lintian --allow-root --fail-on error --display-level ">=warning" "$deb" 2>&1) || status=$?
printf '%s\n' "$report"
if [ "$status" -ne 0 ] || grep -q '^E: ' <<<"$report"; then
  echo "FAIL: lintian reports errors" >&2
  exit 1
fi
echo "lintian: no error"
