#!/usr/bin/env bash
# command_line.sh SHIBEI: `shibei --help`, `-h` and `--version` answer and exit 0 on a machine
# without a display, where making the application would abort.
set -euo pipefail
program=$1
fail() {
    echo "command_line: $*" >&2
    exit 1
}
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

version=$(no_display --version) || fail "--version exited with $?"
[[ $version =~ ^shibei\ [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
for option in --help -h; do
    help=$(no_display "$option") || fail "$option exited with $?"
    grep -q '^Usage: shibei ' <<<"$help" || fail "$option printed no usage line"
    grep -q 'shibei.conf' <<<"$help" || fail "$option does not name the settings file"
done
echo "command_line: passed"
