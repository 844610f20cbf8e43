#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing, through sudo when not root.
#
#   scripts/install-deps.sh [SET...]   SET: build, package, test or fuzz (scripts/packages-SET.txt);
#                                      build, package and test when none is named
#
# One dpkg-query call looks all of them up; when none is missing, apt-get is not run at all (no
# network, no lock, no root needed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sets=("$@")
[ ${#sets[@]} -eq 0 ] && sets=(build package test)

wanted=()
for set in "${sets[@]}"; do
    list=$here/packages-$set.txt
    if [ ! -f "$list" ]; then
        echo "install-deps: no package set '$set' (no $list)" >&2
        exit 2
    fi
    mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$list")
done

installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null |
    awk '$2 == "installed" { print $1 }' || true)
missing=()
for pkg in "${wanted[@]}"; do
    grep -qxF "$pkg" <<<"$installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq -o DPkg::Lock::Timeout=600
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
