#!/usr/bin/env bash
# Builds the demo (installing what is missing) and plays it full-screen. Escape quits.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" play

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: this machine has no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so there is nothing to show the demo on." >&2
  echo "play: start it from a desktop session, or run it unseen on a virtual display: install one (sudo apt-get install xvfb xauth), then xvfb-run -a -s '-screen 0 1280x720x24' $root/build/host/demo" >&2
  exit 2
fi
exec "$root/build/host/demo"
