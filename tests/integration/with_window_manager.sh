#!/bin/sh
# Runs a program on the current X display under the window manager openbox, as a user's
# desktop would: windows get frames and title bars, placed by the manager.
set -u
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# Ready once it announces itself on the root window.
i=0
while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.05
    i=$((i + 1))
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $status
