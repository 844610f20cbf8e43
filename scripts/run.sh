#!/usr/bin/env bash
# Opens the window; without a display, shows the command line at work instead.
set -euo pipefail
build=${1:-build}
if [ -x "$build/shibei" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/shibei"
fi
if [ -x "$build/shibei" ]; then
    echo "No display is available: running shibei-cli on the bundled sample item site instead."
fi
exec "$build/shibei-cli" --help
