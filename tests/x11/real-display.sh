#!/bin/sh
# Runs a command on a private X server of the given size with the openbox window manager:
#   real-display.sh 1600x1000 command args…
# Exits 77 (skipped) when xvfb-run or openbox is not installed.
size=$1
shift
for tool in xvfb-run openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (tools/setup.sh test installs it)"
    exit 77
  fi
done
# A fresh home for every round: the first start of a new user.
[ -n "$XDG_CONFIG_HOME" ] && rm -rf "$XDG_CONFIG_HOME"
[ -n "$XDG_DATA_HOME" ] && rm -rf "$XDG_DATA_HOME"
exec xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  i=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "openbox did not start"; kill $wm; exit 1; fi
    sleep 0.1
  done
  "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc
' round "$@"
