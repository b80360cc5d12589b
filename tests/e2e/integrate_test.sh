#!/usr/bin/env bash
# `sorvane integrate` installs the desktop entry, the icon and the file managers' "Open with
# sorvane" actions for the user, each calling `sorvane select` with the chosen files, and prints
# one line per file it changed; `--remove` takes them away again and leaves other Thunar actions.
set -euo pipefail
sorvane=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
share=$HOME/.local/share
config=$HOME/.config

"$sorvane" integrate > "$work/installed.txt"
[ "$(grep -c '^installed ' "$work/installed.txt")" -eq 8 ] || fail "expected eight installed files: $(cat "$work/installed.txt")"
grep -qx "Exec=$sorvane select %F" "$share/applications/sorvane.desktop" || fail "desktop entry Exec line"
for script in "$share/nautilus/scripts/Open with sorvane" "$config/caja/scripts/Open with sorvane"; do
  [ -x "$script" ] || fail "$script is not executable"
  grep -q "select \"\$@\"" "$script" || fail "$script does not select"
done
grep -q "Name=Open with sorvane" "$share/kio/servicemenus/sorvane.desktop" || fail "dolphin action"
grep -q "Name=Open with sorvane" "$share/nemo/actions/sorvane.nemo_action" || fail "nemo action"
grep -q "Exec=$sorvane select %F" "$share/file-manager/actions/sorvane.desktop" || fail "pcmanfm action"
grep -q "<unique-id>sorvane-open-with</unique-id>" "$config/Thunar/uca.xml" || fail "thunar action"
[ -s "$share/icons/hicolor/scalable/apps/sorvane.svg" ] || fail "icon"

# Installed twice: nothing changes, nothing is printed.
[ -z "$("$sorvane" integrate)" ] || fail "a second integrate changed files"

"$sorvane" integrate --remove > "$work/removed.txt"
grep -q "^updated $config/Thunar/uca.xml" "$work/removed.txt" || fail "the thunar action was not taken out"
while read -r _ path; do
  [ "$path" = "$config/Thunar/uca.xml" ] && continue
  [ ! -e "$path" ] || fail "$path was not removed"
done < "$work/installed.txt"
grep -q sorvane "$config/Thunar/uca.xml" && fail "uca.xml still names sorvane"
"$sorvane" integrate --bogus 2>/dev/null && fail "an unknown option was accepted"
echo "integrate: passed"
