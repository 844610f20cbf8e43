#!/usr/bin/env bash
# data_files.sh ROOT: checks the data files installed under ROOT (a prefix such as usr/): the
# desktop entry and metainfo pass their validators and name each other and the icon; the man
# pages format without a warning; the man page and bash completion cover every option that
# `shibei-cli --help` lists; the completion offers what each option takes.
set -euo pipefail
root=$1
fail() {
    echo "data files: $*" >&2
    exit 1
}

entry=$root/share/applications/shibei.desktop
metainfo=$root/share/metainfo/io.github.shibei.shibei.metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
    appstreamcli validate --no-net "$metainfo" >&2 || true
    fail "appstreamcli rejects the metainfo"
}
for line in 'Name=Shibei' 'Name[zh_CN]=拾贝画匣' 'Exec=shibei %U' 'Icon=shibei' 'Type=Application'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
grep -qF '<launchable type="desktop-id">shibei.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch shibei.desktop"

# The icon that Icon=shibei names, in both sizes; the PNG really 256 x 256 (its IHDR fields).
svg=$root/share/icons/hicolor/scalable/apps/shibei.svg
png=$root/share/icons/hicolor/256x256/apps/shibei.png
grep -q '<svg' "$svg" || fail "the scalable icon is not an SVG file"
hex() { od -An -tx1 -j"$2" -N"$3" "$1" | tr -d ' \n'; }
[ "$(hex "$png" 0 8)" = 89504e470d0a1a0a ] || fail "the 256x256 icon is not a PNG file"
[ "$(hex "$png" 16 8)" = 0000010000000100 ] || fail "the 256x256 icon is not 256 x 256"

for page in shibei shibei-cli; do
    warnings=$(zcat "$root/share/man/man1/$page.1.gz" | groff -K utf8 -Tutf8 -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1 formats with warnings: $warnings"
done

# Every option of the installed command's help, in its man page and its completion.
man_source=$(zcat "$root/share/man/man1/shibei-cli.1.gz")
completion=$root/share/bash-completion/completions/shibei-cli
# The option table of the help: each row an indented option.
options=$("$root/bin/shibei-cli" --help | sed -n 's/^ \{1,\}\(--[a-z][a-z-]*\).*/\1/p')
[ -n "$options" ] || fail "shibei-cli --help lists no option"
for option in $options; do
    # As roff writes it: each hyphen a minus, \-.
    grep -qF -- "${option//-/\\-}" <<<"$man_source" || fail "shibei-cli.1 does not document $option"
    grep -qE -- "(^|[ '])$option( |'|$)" "$completion" || fail "the completion does not offer $option"
done

# What the completion offers: in a bash that reads nothing but the completion file.
complete_words() {
    bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _shibei_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
# Each case: the words between the command and the one being completed | that word | the offer.
# bash splits --format=.g into --format, = and .g.
cases=(
    '--format||.jpg .gif .png'
    '--format|.g|.gif'
    '--format|=|.jpg .gif .png'
    '--format =|.p|.png'
    '|--no|--no-harvest'
    '|--t|--tries'
    '--tries|1|1 10'
    '--quiet --tries =|2|2'
    '--help||'
    '|https://item.taobao.com/|'
)
for case in "${cases[@]}"; do
    IFS='|' read -r before word offer <<<"$case"
    read -r -a words <<<"shibei-cli $before"
    got=$(complete_words "${words[@]}" "$word" | xargs)
    [ "$got" = "$offer" ] || fail "completing '$before $word' offers '$got', not '$offer'"
done
folder=$(mktemp -d)
mkdir "$folder/图片 甲" "$folder/other"
got=$(complete_words shibei-cli --dir "$folder/图")
[ "$got" = "$folder/图片 甲" ] || fail "completing --dir gives '$got'"
rm -rf "$folder"
echo "data files: passed"
