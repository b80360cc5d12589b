#!/usr/bin/env bash
# `sorvane integrate` installs the desktop entry, the icon and the file managers' actions for the
# user, each calling `sorvane select` with the chosen files; `--remove` takes them away again.
set -euo pipefail
sorvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME=$work/home
unset XDG_DATA_HOME
share=$HOME/.local/share

"$sorvane" integrate > "$work/installed.txt"
[ "$(wc -l < "$work/installed.txt")" -eq 5 ] || fail "expected five installed files"
exe=$(readlink -f "$sorvane")
grep -qx "Exec=\"$exe\" select %F" "$share/applications/sorvane.desktop" || fail "desktop entry Exec line"
[ -x "$share/nautilus/scripts/Open with sorvane" ] || fail "nautilus script is not executable"
grep -q "select \"\$@\"" "$share/nautilus/scripts/Open with sorvane" || fail "nautilus script does not select"
grep -q "Name=Open with sorvane" "$share/kio/servicemenus/sorvane.desktop" || fail "dolphin action"
grep -q "Name=Open with sorvane" "$share/nemo/actions/sorvane.nemo_action" || fail "nemo action"
[ -s "$share/icons/hicolor/scalable/apps/sorvane.svg" ] || fail "icon"

"$sorvane" integrate --remove
while read -r path; do
  [ ! -e "$path" ] || fail "$path was not removed"
done < "$work/installed.txt"
"$sorvane" integrate --bogus 2>/dev/null && fail "an unknown option was accepted"
echo "integrate: passed"
