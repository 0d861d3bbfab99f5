#!/bin/sh
# Runs a command with an X display for Wine's windows: the one set, or a virtual one of its own
# with a window manager (openbox, when installed) as a user's desktop has one. Without a window
# manager Wine waits on every window it takes off the screen.
#
# A Wine prefix's desktop lives on the display its server was started with, and the prefix the
# other tests share may have a server of its own, started without one, for the whole run. So
# windows get a prefix of their own beside it (made on first use, in the same language), whose
# server starts here with the display and is let go before the display goes.
case "${WINEPREFIX:-}" in
*-windows-shown) ;;
*) WINEPREFIX="${WINEPREFIX:-$HOME/.wine}-windows-shown" ;;
esac
export WINEPREFIX
wait_for_wine_server() {
    if command -v wineserver >/dev/null 2>&1; then
        wineserver --wait 2>/dev/null || true
    fi
}
if [ "$1" = "--with-window-manager" ]; then
    shift
    manager=
    if command -v openbox >/dev/null 2>&1; then
        openbox >/dev/null 2>&1 &
        manager=$!
        # Until it has taken over the screen.
        tries=0
        while [ $tries -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
            sleep 0.1
            tries=$((tries + 1))
        done
    fi
    "$@"
    status=$?
    wait_for_wine_server
    if [ -n "$manager" ]; then
        kill "$manager" 2>/dev/null
    fi
    exit $status
fi
wait_for_wine_server
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "with-display.sh: no DISPLAY and no xvfb-run (package xvfb)" >&2
    exit 1
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" sh "$0" --with-window-manager "$@"
