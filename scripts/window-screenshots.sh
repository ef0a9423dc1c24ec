#!/usr/bin/env bash
# Saves every window of the menus, in English and in Slovene, as it opens on a 1280x1000 desktop
# under a window manager, for looking at them one by one:
#   scripts/window-screenshots.sh <folder>
# Runs the placement test of tests/windows on that desktop, so a window that opens off the
# screen fails it there too. Needs a build (build/tests/test_windows), xvfb and openbox; these
# serve the review only and are no dependency of the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:?usage: $0 <folder>}")"
mkdir -p "$out"
export QUVO_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1000x24" bash -c '
  openbox & wm=$!
  # The desktop is ready once the window manager has announced itself on the root window.
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.1; done
  status=0
  (cd "$(dirname "$0")" && "$0" --gtest_filter="WindowPlacement.EveryWindowOpensWithinTheScreen") || status=$?
  kill "$wm"
  exit "$status"' "$root/build/tests/test_windows"
echo "$out"
