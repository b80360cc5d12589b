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
# Thunar reads the system's actions only while the user has no uca.xml: they are carried over.
if [ -f /etc/xdg/Thunar/uca.xml ]; then
  system_actions=$(grep -c "<command>" /etc/xdg/Thunar/uca.xml || true)
  [ "$(grep -c "<command>" "$config/Thunar/uca.xml")" -eq $((system_actions + 1)) ] ||
    fail "the system's Thunar actions were not kept"
fi
grep -qx "TryExec=$sorvane" "$share/applications/sorvane.desktop" || fail "TryExec is not the plain path"
[ -s "$share/icons/hicolor/scalable/apps/sorvane.svg" ] || fail "icon"

# Installed twice: nothing changes, nothing is printed.
[ -z "$("$sorvane" integrate)" ] || fail "a second integrate changed files"

"$sorvane" integrate --remove > "$work/removed.txt"
# What remains of uca.xml is the system's file (or an empty list): the user's copy goes, so that
# Thunar reads the system's actions again.
while read -r _ path; do
  [ ! -e "$path" ] || fail "$path was not removed"
  grep -qx "removed $path" "$work/removed.txt" || fail "$path not reported removed"
done < "$work/installed.txt"

# A user file of the user's own gets its action back out, the rest byte for byte.
mkdir -p "$config/Thunar"
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<actions>\n<action><name>Caf\351</name></action>\n</actions>\n' \
  > "$config/Thunar/uca.xml"
cp "$config/Thunar/uca.xml" "$work/own.xml"
"$sorvane" integrate > /dev/null
grep -q "sorvane-open-with" "$config/Thunar/uca.xml" || fail "no action in the user's own file"
"$sorvane" integrate --remove > /dev/null
cmp -s "$config/Thunar/uca.xml" "$work/own.xml" || fail "the user's own Latin-1 uca.xml changed"
"$sorvane" integrate --bogus 2>/dev/null && fail "an unknown option was accepted"
echo "integrate: passed"
