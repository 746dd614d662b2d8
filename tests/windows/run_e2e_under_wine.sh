#!/bin/sh
# The end-to-end tests of the Linux build (test_e2e, test_threads) against the Windows build's
# zem.exe under Wine: the same test code, with the engine command in ZEM_ENGINE. Exits 77
# (skipped) with the reason when there is no Windows build or no Wine.
#   run_e2e_under_wine.sh TEST_PROGRAM WINDOWS_BUILD_DIR [GTEST_FILTER]
test_program=$1
windows_build=$2
filter=${3:-*}
if ! command -v wine >/dev/null 2>&1 && ! command -v wine64 >/dev/null 2>&1; then
  echo "skipped: Wine is not installed (Debian: wine, wine64)"
  exit 77
fi
if [ ! -x "$windows_build/zem-under-wine" ] || [ ! -f "$windows_build/zem.exe" ]; then
  echo "skipped: no Windows build in $windows_build (cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake)"
  exit 77
fi
ZEM_ENGINE="$windows_build/zem-under-wine" ZEM_ENGINE_UNDER_WINE=1 exec "$test_program" --gtest_filter="$filter"
