#!/usr/bin/env bash
# Makes the Debian package from the build folder, as scripts/package does, into OUTDIR.
# Usage: build_package.sh BUILD_DIR OUTDIR
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/sorvane_*_amd64.deb >/dev/null 2>&1 || { echo "FAIL: cpack made no sorvane_<version>_amd64.deb" >&2; ls "$out" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
