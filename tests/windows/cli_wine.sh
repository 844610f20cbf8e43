#!/usr/bin/env bash
# cli_wine.sh WINE_RUN PREFIX WINDOWS_CLI LINUX_CLI SITE_SERVER E2E_SITE: shibei-cli.exe under
# Wine (cmake/wine-run.sh, in the Wine prefix PREFIX) against
# the sample site served natively, beside the Linux build's shibei-cli on the same site:
#   - a page job and a single image save the same files under the same names (GB18030 names,
#     a four-byte character and UTF-8 bytes among them), and print the same lines and status;
#   - a name that holds ? or : (a link's query is part of its name) is saved with them in their
#     full-width forms, where Linux keeps them;
#   - a name that Windows cannot hold even so is refused before anything is fetched for it;
#   - on a console (tmux) the links show as their characters;
#   - Ctrl+C in a console while an image is half written leaves no temporary file.
set -euo pipefail
wine=("$1" "$2")
exe=$3
cli=$4
site_server=$5
e2e_site=$6

script_name=cli_wine
# shellcheck source=../support/script_helpers.sh
source "$(dirname "$0")/../support/script_helpers.sh"
tmux_socket=shibei-cli-wine-$$
trap 'tmux -L "$tmux_socket" kill-server 2>/dev/null || true; cleanup' EXIT

# The end-to-end item, and images named in GB18030 beside it: 中文 (two-byte characters) and
# U+20000 (a four-byte one).
site=$work/site
cp -r "$e2e_site" "$site"
names=("$(printf '\xd6\xd0\xce\xc4').jpg" "$(printf '\x95\x32\x82\x36').jpg")
for name in "${names[@]}"; do
    cp "$site/img/first.jpg" "$site/img/$name"
    printf '<img src="{{ORIGIN}}/img/%s">\n' "$name" >>"$site/item.html"
done
# A page whose images have names that Windows keeps in full-width forms: a query, which stays
# part of the name, and a colon.
cp "$site/img/first.jpg" "$site/img/T1q.jpg"
cp "$site/img/first.jpg" "$site/img/a:b.jpg"
printf '<img src="{{ORIGIN}}/img/%s">\n' 'T1q.jpg?v=1' 'a:b.jpg' >"$site/query.html"
# An image that the server sends half of, then holds: Ctrl+C finds it being written.
mkdir "$site/trickle"
{ printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00'; head -c 262144 /dev/zero; } >"$site/trickle/big.jpg"
printf '<img src="{{ORIGIN}}/trickle/big.jpg">\n' >"$site/trickle.html"

"$site_server" --log --trickle-under /trickle/ "$site" >"$work/site.log" 2>&1 &
pids+=($!)
until_true 10 grep -q '^http://' "$work/site.log" || fail "the sample site did not start"
origin=$(sed -n 1p "$work/site.log")

# run NAME PROGRAM... : both outputs and the status into $work/NAME.{out,err,status}
run() {
    local name=$1
    shift
    local status=0
    "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
}

listing() { (cd "$1" && find . -print | LC_ALL=C sort); }
# The names that Linux keeps as they are and Windows in the full-width forms of \ : * ? " < > |.
windows_names() {
    sed -e 's/?/？/g' -e 's/:/：/g' -e 's/\*/＊/g' -e 's/"/＂/g' -e 's/</＜/g' -e 's/>/＞/g' \
        -e 's/|/｜/g'
}
# A single image's address as a user types it: UTF-8, which the program reads as GB18030.
jobs=("page|$origin/item.html" "image|$origin/img/中文.jpg" "query|$origin/query.html")
for job in "${jobs[@]}"; do
    name=${job%%|*}
    address=${job#*|}
    # The folder's name in Chinese too: the argument reaches the program as UTF-16.
    mkdir "$work/linux-$name" "$work/windows-$name-图"
    run "linux-$name" "$cli" --dir "$work/linux-$name" "$address"
    run "windows-$name" "${wine[@]}" "$exe" --dir "Z:$work/windows-$name-图" "$address"
    mv "$work/windows-$name-图" "$work/windows-$name"
    for part in out err status; do
        cmp -s "$work/linux-$name.$part" "$work/windows-$name.$part" ||
            fail "$name: the Windows program's $part differs: $(diff "$work/linux-$name.$part" \
                "$work/windows-$name.$part" | head -n 20)"
    done
    [ "$(listing "$work/linux-$name" | windows_names)" = "$(listing "$work/windows-$name")" ] ||
        fail "$name: other names: $(diff <(listing "$work/linux-$name" | windows_names) \
            <(listing "$work/windows-$name"))"
    while IFS= read -r file; do
        cmp -s "$work/linux-$name/$file" "$work/windows-$name/$(windows_names <<<"$file")" ||
            fail "$name: the bytes of $file differ"
    done < <(cd "$work/linux-$name" && find . -type f)
done
# The page saved first, second and the two named ones, and failed on the missing one.
[ "$(find "$work/windows-page" -type f | wc -l)" = 4 ] ||
    fail "page: $(find "$work/windows-page" -type f | wc -l) files saved, not 4"
[ -f "$work/windows-page/中文.jpg" ] && [ -f "$work/windows-page/𠀀.jpg" ] ||
    fail "page: a GB18030 name was not saved as its characters"
[ -f "$work/windows-image/中文.jpg" ] || fail "image: 中文.jpg was not saved"
[ -f "$work/linux-query/T1q.jpg?v=1" ] && [ -f "$work/windows-query/T1q.jpg？v=1" ] &&
    [ -f "$work/windows-query/a：b.jpg" ] ||
    fail "query: not saved as T1q.jpg？v=1 and a：b.jpg on Windows (T1q.jpg?v=1 on Linux)"
# The same page again finds what it saved: already there, no image fetched.
mv "$work/windows-query" "$work/windows-query-图"
lines=$(wc -l <"$work/site.log")
run again "${wine[@]}" "$exe" --dir "Z:$work/windows-query-图" "$origin/query.html"
grep -q "^0 saved, 2 already there, 0 failed" "$work/again.err" ||
    fail "query again: $(cat "$work/again.err")"
! tail -n "+$((lines + 1))" "$work/site.log" | grep -q '^/img/' ||
    fail "query again: an image was fetched again"

# Names that Windows cannot hold: refused, and never fetched.
mkdir "$work/refused"
for name in aux.jpg 'NUL .jpg'; do
    run refused "${wine[@]}" "$exe" --dir "Z:$work/refused" "$origin/img/$name"
    [ "$(cat "$work/refused.status")" = 1 ] || fail "$name: status $(cat "$work/refused.status")"
    grep -q "name refused" "$work/refused.err" || fail "$name: $(cat "$work/refused.err")"
done
! grep -q -e aux -e NUL "$work/site.log" || fail "a refused name was fetched"
[ -z "$(ls -A "$work/refused")" ] || fail "a refused name left $(ls -A "$work/refused")"

# On a console the program writes characters (WriteConsoleW), not bytes of a code page.
mkdir "$work/console"
tmux -L "$tmux_socket" new-session -d -s page -x 200 -y 50 \
    "'${wine[0]}' '${wine[1]}' '$exe' --dir 'Z:$work/console' '$origin/item.html'; echo \$? >'$work/console.status'; sleep 60"
until_true 30 test -s "$work/console.status" || fail "the page job on the console did not end"
tmux -L "$tmux_socket" capture-pane -p -t page >"$work/console.log"
grep -q "/img/中文.jpg" "$work/console.log" || fail "the console did not show /img/中文.jpg"
grep -q "4 saved, 0 already there, 2 failed" "$work/console.log" || fail "no summary on the console"

# Ctrl+C in a console while big.jpg is half written.
mkdir "$work/ctrlc"
tmux -L "$tmux_socket" new-session -d -s cli -x 200 -y 50 \
    "'${wine[0]}' '${wine[1]}' '$exe' --dir 'Z:$work/ctrlc' '$origin/trickle.html'; echo \$? >'$work/ctrlc.status'"
temporary_there() { compgen -G "$work/ctrlc/.shibei-*.part" >/dev/null; }
until_true 60 temporary_there || fail "the job never began writing big.jpg"
tmux -L "$tmux_socket" send-keys -t cli C-c
until_true 30 test -s "$work/ctrlc.status" || fail "Ctrl+C did not end the job"
[ "$(cat "$work/ctrlc.status")" != 0 ] || fail "the job ended with status 0 after Ctrl+C"
[ -z "$(ls -A "$work/ctrlc")" ] || fail "Ctrl+C left $(ls -A "$work/ctrlc")"
echo "cli_wine: the same files as Linux (? and : in full width), refused names unfetched, nothing left by Ctrl+C (status $(cat "$work/ctrlc.status"))"
