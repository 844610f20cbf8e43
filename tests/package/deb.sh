#!/usr/bin/env bash
# deb.sh CPACK BUILD VERSION FORTIFIED: makes the .deb of BUILD with cpack into a fresh folder,
# unpacks it and checks it: its control fields, that it has no maintainer script, its file set
# (tests/package/installed-files.txt under /usr), its changelog and copyright file, that its
# programs (and the rendering module) are stripped and their debug information is in the -dbgsym
# .ddeb, that they are hardened (relro, BIND_NOW and, when FORTIFIED is 1, _FORTIFY_SOURCE), that
# every library the programs link comes from a package it depends on, and its data files
# (data_files.sh). These stand in for the lintian tags that the package once had.
set -euo pipefail
cpack=$1
build=$2
version=$3
fortified=$4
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
# Nothing to run at install or removal: in particular no ldconfig, which CPack adds for a shared
# object in usr/lib or a folder just under it (src/render/CMakeLists.txt).
dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls | grep -vxE 'control|md5sums' || true)
[ -z "$scripts" ] || fail "the control archive holds more than control and md5sums: $scripts"

dpkg-deb -x "$deb" "$work/root"
found=$(cd "$work/root/usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(grep -v -E '^\s*(#|$)' "$here/installed-files.txt" | sort)
[ "$found" = "$expected" ] || fail "the file set differs from installed-files.txt:
$(diff <(echo "$expected") <(echo "$found") || true)"
[ -z "$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
    fail "files outside /usr: $(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)"

# The copyright file: machine-readable, a Copyright line with a year, and LICENSE's licence text
# (from its first paragraph on) as the format indents it.
doc=$work/root/usr/share/doc/shibei
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright" || fail "the copyright file is not in the machine-readable format"
grep -qE '^Copyright: [0-9]{4}' "$doc/copyright" || fail "the copyright file has no Copyright line"
licence=$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
[ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' "$here/../../LICENSE")" ] ||
    fail "the copyright file's licence text is not LICENSE's"
# The changelog: in the Debian format, its newest entry for this version (packaging/changelog).
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz is not gzip"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's newest entry is for $changelog_version, not $version"

dpkg-deb -x "$ddeb" "$work/debug"
# A user's PATH on Debian leaves out /sbin. The cache is read whole once: awk leaving a pipe from
# ldconfig early would end ldconfig by SIGPIPE, and pipefail would end this script without a word.
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
ldcache=$("$ldconfig" -p)
# The two programs and the command line's rendering module.
for program in bin/shibei bin/shibei-cli lib/shibei/modules/shibei-offscreen.so; do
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

    # Hardened: read-only relocations, all bound at start, and the checked buffer functions.
    grep -q 'GNU_RELRO' <<<"$(readelf -l --wide "$binary")" || fail "$program has no relro segment"
    dynamic=$(readelf -d "$binary")
    grep -qE 'BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
    if [ "$fortified" = 1 ]; then
        grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$(readelf --dyn-syms --wide "$binary")" ||
            fail "$program calls no checked function (__*_chk): not built with _FORTIFY_SOURCE"
    fi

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
