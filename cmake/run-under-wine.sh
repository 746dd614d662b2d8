#!/bin/sh
# Runs a Windows program under Wine for the cross build (its CMAKE_CROSSCOMPILING_EMULATOR): with
# Wine's own messages off and a prefix under /tmp, made once, so that nothing depends on a home
# directory. The program's exit status is this script's.
: "${WINEPREFIX:=/tmp/zem-wine-$(id -u)}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
wine=$(command -v wine || command -v wine64) || { echo "wine is not installed" >&2; exit 127; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One process makes the prefix; the others wait for it.
  (flock 9; [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 </dev/null) \
    9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
