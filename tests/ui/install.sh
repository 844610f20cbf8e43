#!/usr/bin/env bash
# install.sh CMAKE BUILD: `cmake --install` of BUILD into a fresh prefix puts both programs, the
# desktop entry and the icon it names there.
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "install: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for program in shibei shibei-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
done
entry=$prefix/share/applications/shibei.desktop
[ -f "$entry" ] || fail "the desktop entry is missing"
for line in '[Desktop Entry]' 'Type=Application' 'Name=拾贝画匣' 'Comment=批量下载淘宝、天猫的图片。' \
    'Exec=shibei' 'Icon=shibei'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
icon=$prefix/share/pixmaps/shibei.png
[ -f "$icon" ] || fail "the icon is missing"
[ "$(head -c 4 "$icon" | tail -c 3)" = PNG ] || fail "the icon is not a PNG file"
echo "install: passed"
