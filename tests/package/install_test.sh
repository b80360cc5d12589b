#!/usr/bin/env bash
# The Debian package declares what it needs, holds the files where the desktop and the shells read
# them, installs into a fresh root (dpkg --root) and works from there:
# `sorvane --version`, `sorvane run --action pdf_png` and `--action ocr` (the document modules in
# the private folder) on a generated PDF with a name that needs care, `sorvane quit` (the tray
# executable), `man -l` on the installed page (which holds every command's help and the whole table of
# `sorvane actions`), and the bash and zsh completions.
# Usage: install_test.sh OUTDIR
set -euo pipefail
deb=$(ls "$1"/sorvane_*_amd64.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8 HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
unset LD_LIBRARY_PATH
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# --- What the package declares.
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "sorvane_${version}_amd64.deb" ] || fail "unexpected file name $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for need in bubblewrap qt6-wayland libc6 libqt6widgets6 libvips42 libtesseract5; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "ffmpeg, imagemagick, qpdf, pandoc, libreoffice-core, 7zip, tesseract-ocr-eng, xdg-utils" ] ||
  fail "unexpected Recommends: $recommends"

# --- Where its files are.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents"
expected=(
  /usr/bin/sorvane
  /usr/lib/x86_64-linux-gnu/sorvane/libApp.so
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-tray
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-image.so
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-ocr.so
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-text-layout.so
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-fonts.so
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-graphemes.so
  /usr/lib/x86_64-linux-gnu/sorvane/sorvane-held-start.so
  /usr/share/man/man1/sorvane.1.gz
  /usr/share/bash-completion/completions/sorvane
  /usr/share/zsh/vendor-completions/_sorvane
  /usr/share/applications/sorvane.desktop
  /usr/share/icons/hicolor/scalable/apps/sorvane.svg
  /usr/share/kio/servicemenus/sorvane.desktop
  /usr/share/nemo/actions/sorvane.nemo_action
  /usr/share/file-manager/actions/sorvane.desktop
  /usr/share/doc/sorvane/copyright
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/sorvane.png")
done
for path in "${expected[@]}"; do
  grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
! grep -Eq '^/usr/lib/([^/]+|x86_64-linux-gnu/[^/]+)\.so' "$work/contents" || fail "a library is in a public folder"

# --- Installed into a fresh root.
# The root's package list holds only the host's packages that the package depends on (the
# libraries the installed program will load), so that dpkg checks each dependency.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
for name in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | sort -u); do
  dpkg-query -s "$name" >>"$admin/status" 2>/dev/null || continue
  echo >>"$admin/status"
  for list in "/var/lib/dpkg/info/$name.list" "/var/lib/dpkg/info/$name:amd64.list"; do
    if [ -f "$list" ]; then cp "$list" "$admin/info/"; fi
  done
done
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst|rm')" ] || fail "the package has maintainer scripts"
dpkg --root="$root" --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg could not install it: $(cat "$work/dpkg.log")"
sorvane=$root/usr/bin/sorvane
[ -x "$sorvane" ] || fail "no executable in the root"
for size in 16 256; do
  [ "$(vipsheader -f width "$root/usr/share/icons/hicolor/${size}x${size}/apps/sorvane.png")" = "$size" ] ||
    fail "the ${size}x$size icon has another size"
done
[ "$("$sorvane" --version)" = "sorvane $version" ] || fail "sorvane --version says $("$sorvane" --version)"
# The tray executable loads the installed libApp.so; the command line loads neither Qt nor the
# document libraries that its modules hold.
tray=$root/usr/lib/x86_64-linux-gnu/sorvane/sorvane-tray
loaded=$(ldd "$tray" | awk '$1 == "libApp.so" {print $3}')
[ "$(readlink -f "$loaded")" = "$(readlink -f "$root/usr/lib/x86_64-linux-gnu/sorvane/libApp.so")" ] ||
  fail "the tray executable does not load the installed libApp.so: $(ldd "$tray" | grep libApp)"
readelf -d "$tray" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "unexpected RUNPATH: $(readelf -d "$tray" | grep PATH)"
heavy=$(ldd "$sorvane" | grep -E 'libQt6|libvips|libtesseract|libpango|libcairo|libfontconfig' || true)
[ -z "$heavy" ] || fail "the command line loads libraries it leaves to the tray and the modules: $heavy"
# The command line hands the instance commands to the installed tray executable.
quit_status=0
"$sorvane" quit >"$work/quit.out" 2>"$work/quit.err" || quit_status=$?
[ "$quit_status" -eq 1 ] && grep -qx "sorvane is not running." "$work/quit.err" ||
  fail "sorvane quit without an instance gave status $quit_status: $(cat "$work/quit.err")"

# A two-page PDF whose name starts with a dash and holds brackets, a percent sign and a
# non-ASCII letter.
mkdir -p "$work/files"
printf '%%%%MediaBox 0 0 200 100\n%%%%Font F1 Helvetica\nBT /F1 24 Tf 20 40 Td (Page) Tj ET\n' > "$work/page.txt"
mutool create -o "$work/files/made.pdf" "$work/page.txt" "$work/page.txt"
pdf="$work/files/-Relatório [draft] 50%.pdf"
mv "$work/files/made.pdf" "$pdf"
"$sorvane" run --action pdf_png -- "$pdf" >"$work/run.out" 2>"$work/run.err" || fail "sorvane run failed: $(cat "$work/run.err")"
stem="$work/files/-Relatório [draft] 50%"
printf '%s\n' "$stem-page-1.png" "$stem-page-2.png" | cmp -s - "$work/run.out" || fail "unexpected results: $(cat "$work/run.out")"
for page in 1 2; do
  [ "$(head -c 8 "$stem-page-$page.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "page $page is not a PNG"
done
# Text recognition: the recognition module, which reads images through the image module.
mkdir -p "$work/recognised"
"$sorvane" run --action ocr --destination "$work/recognised" -- "$pdf" >"$work/ocr.out" 2>"$work/ocr.err" || fail "sorvane run --action ocr failed: $(cat "$work/ocr.err")"
[ "$(wc -l <"$work/ocr.out")" -eq 1 ] && grep -q "Page" "$(cat "$work/ocr.out")" ||
  fail "the recognised text lacks the page's word: $(cat "$work/ocr.out")"

# --- The manual page.
page=$root/usr/share/man/man1/sorvane.1.gz
MANWIDTH=100 man -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man -l complained: $(cat "$work/man.err")"
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || true
[ -z "$warnings" ] || fail "groff warns about the page: $warnings"
squeezed=$(tr -s ' \n' ' ' <"$work/man.txt")
# Every command of `sorvane --help`, with its usage line and the first sentence of its help.
commands=$("$sorvane" --help | awk '/^Commands:/{on=1; next} /^$/{on=0} on && /^  [a-z]/{print $1}')
[ "$(wc -w <<<"$commands")" -ge 8 ] || fail "sorvane --help lists too few commands: $commands"
for command in $commands; do
  usage=$("$sorvane" "$command" --help | head -1 | sed 's/^Usage: //')
  grep -qF "$usage" <<<"$squeezed" || fail "the page lacks the usage of $command: $usage"
  sentence=$("$sorvane" "$command" --help | awk 'NR>2' | tr -s ' \n' ' ' | sed 's/\. .*/./')
  grep -qF "$sentence" <<<"$squeezed" || fail "the page lacks the help of $command: $sentence"
done
# The table of actions, line by line as `sorvane actions` prints it.
"$sorvane" actions >"$work/actions.txt"
[ "$(wc -l <"$work/actions.txt")" -gt 50 ] || fail "sorvane actions lists too little"
missing=$(awk '{ sub(/^ +/, ""); sub(/ +$/, "") }
  FNR == NR { shown[$0] = 1; next }
  $0 != "" && !($0 in shown) { print; exit }' "$work/man.txt" "$work/actions.txt")
[ -z "$missing" ] || fail "the page lacks the actions line: $missing"

# --- bash completion: COMP_WORDS as bash would set them, the last word being completed.
complete_bash() {
  bash -c 'compopt() { :; }
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _sorvane
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$root/usr/share/bash-completion/completions/sorvane" "$@"
}
expect_bash() {
  local want=$1; shift
  local got; got=$(complete_bash "$@")
  [ "$got" = "$want" ] || fail "bash completion of '$*' gave [$got], expected [$want]"
}
first=$(complete_bash sorvane "")
for word in $commands --help --version; do grep -qx -- "$word" <<<"$first" || fail "bash does not offer $word"; done
expect_bash pdf_png sorvane run --action pdf_p
expect_bash "$(printf '%s\n' convert.mp3 convert.mp4)" sorvane run --action convert.mp
expect_bash "maxDimension=" sorvane run --action resize --option max
expect_bash "--destination" sorvane run --action resize --dest
expect_bash "--json" sorvane actions --js
expect_bash "$(printf '%s\n' "$pdf" "$stem-page-1.png" "$stem-page-2.png" | sort)" sorvane inspect "$work/files/-Rel"
expect_bash "$work/files" sorvane run --destination "$work/fi"
expect_bash "" sorvane quit ""
expect_bash "" sorvane run --action pdf_png -- --act
# The keys offered are the action's option keys as `sorvane actions --json` lists them.
keys=$("$sorvane" actions --json | grep -o '"id":"edit_pdf"[^]]*]' | grep -o '"key":"[^"]*"' | cut -d'"' -f4 | sed 's/$/=/' | sort)
[ -n "$keys" ] || fail "edit_pdf has no options"
expect_bash "$keys" sorvane run --action edit_pdf --option ""

# --- zsh completion, with the completion system's builtins standing in as printers.
complete_zsh() {
  zsh -f -c 'fpath=("$1" $fpath); shift
    compadd() { local suffix=; while (( $# )) && [[ $1 != -- ]]; do
        if [[ $1 == -S ]]; then suffix=$2; shift; fi; shift; done; shift; print -l -- ${^@}$suffix; }
    _describe() { local -a items; items=("${(@P)${@[-1]}}"); print -l -- ${items%%:*}; }
    _files() { print -- "files $*"; }
    autoload -Uz _sorvane
    words=("$@"); CURRENT=$#; PREFIX=${@[-1]}
    _sorvane | awk -v p="$PREFIX" "index(\$0, p) == 1" | sort' _ "$root/usr/share/zsh/vendor-completions" "$@"
}
expect_zsh() {
  local want=$1; shift
  local got; got=$(complete_zsh "$@")
  [ "$got" = "$want" ] || fail "zsh completion of '$*' gave [$got], expected [$want]"
}
command -v zsh >/dev/null || fail "zsh is missing; run scripts/install-deps"
expect_zsh run sorvane ru
expect_zsh pdf_png sorvane run --action pdf_p
expect_zsh "maxDimension=" sorvane run --action resize --option max
expect_zsh "--json" sorvane actions --js
expect_zsh "files -/" sorvane run --destination ""
echo "package install: passed"
