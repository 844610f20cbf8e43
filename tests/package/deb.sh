#!/usr/bin/env bash
# deb.sh CPACK BUILD VERSION: makes the .deb of BUILD with cpack into a fresh folder, unpacks it
# and checks it: its control fields, its file set (tests/package/installed-files.txt under /usr),
# that its programs (and the rendering module) are stripped and their debug information is in the -dbgsym .ddeb, that every
# library the programs link comes from a package it depends on, and its data files
# (data_files.sh).
set -euo pipefail
cpack=$1
build=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "deb: $*" >&2
    exit 1
}
trap 'fail "line $LINENO failed: $BASH_COMMAND"' ERR

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
arch=$(dpkg --print-architecture)
deb=$work/out/shibei_${version}_$arch.deb
ddeb=$work/out/shibei-dbgsym_${version}_$arch.ddeb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"
[ -f "$ddeb" ] || fail "no $(basename "$ddeb"); cpack made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = shibei ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
for name in Maintainer Description Section; do
    [ -n "$(field "$name")" ] || fail "the $name field is empty"
done
depends=$(field Depends)
# The names alone, one per line: "a (>= 1), b | c" gives a, b and c.
names() { tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g; /^$/d'; }
depends_names=$(names <<<"$depends")
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

dpkg-deb -x "$deb" "$work/root"
found=$(cd "$work/root/usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(grep -v -E '^\s*(#|$)' "$here/installed-files.txt" | sort)
[ "$found" = "$expected" ] || fail "the file set differs from installed-files.txt:
$(diff <(echo "$expected") <(echo "$found") || true)"
[ -z "$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
    fail "files outside /usr: $(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)"
cmp -s "$work/root/usr/share/doc/shibei/copyright" "$here/../../LICENSE" ||
    fail "share/doc/shibei/copyright is not the LICENSE file"

dpkg-deb -x "$ddeb" "$work/debug"
# A user's PATH on Debian leaves out /sbin. The cache is read whole once: awk leaving a pipe from
# ldconfig early would end ldconfig by SIGPIPE, and pipefail would end this script without a word.
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
ldcache=$("$ldconfig" -p)
# The two programs and the command line's rendering module.
for program in bin/shibei bin/shibei-cli lib/shibei/shibei-offscreen.so; do
    binary=$work/root/usr/$program
    [ -f "$binary" ] || fail "no usr/$program"
    [[ $program != bin/* || -x $binary ]] || fail "usr/$program is not executable"
    sections=$(readelf -S --wide "$binary")
    ! grep -qE '\.(symtab|debug_[a-z]+)\b' <<<"$sections" || fail "$program is not stripped"
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: *//p')
    debug=$work/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || fail "the .ddeb holds no debug file for $program (build id $id)"
    # readelf complains about a debug file's missing interpreter and exits with an error; under
    # pipefail that status, or the SIGPIPE of an early grep -q, would fail a file that is fine.
    debug_sections=$(readelf -S --wide "$debug" 2>/dev/null || true)
    grep -q '\.debug_info' <<<"$debug_sections" || fail "$debug has no .debug_info"

    # Every library the program links, to the package that ships it, and that one depended on.
    for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(awk -v name="$soname" '$1 == name { print $NF; exit }' <<<"$ldcache")
        [ -n "$path" ] || fail "$program links $soname, which this machine does not have"
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
            dpkg -S "/usr$path" 2>/dev/null || true)
        owner=${owner%%:*}
        [ -n "$owner" ] || fail "no package ships $path ($soname)"
        # Named itself, or by a name it provides (Boost's regex package provides its ICU's name).
        provided=$(dpkg-query -W -f='${Provides}' "$owner" | names)
        grep -qxF -f <(echo "$owner"; echo "$provided") <<<"$depends_names" ||
            fail "$program links $soname from $owner, which Depends lacks: $depends"
    done
done
# And by name: what the programs are built on. Boost's package name carries its ICU version.
for needed in libqt6widgets6 libqt6webenginewidgets6 libcurl4 'libboost-regex1\.74\.0.*' ca-certificates; do
    grep -qx -- "$needed" <<<"$depends_names" || fail "Depends lacks $needed: $depends"
done
# Qt's dialogs and menus in the window's language.
grep -q 'qt6-translations-l10n' <<<"$(field Recommends)" ||
    fail "Recommends lacks qt6-translations-l10n: $(field Recommends)"

"$here/data_files.sh" "$work/root/usr"
echo "deb: passed"
