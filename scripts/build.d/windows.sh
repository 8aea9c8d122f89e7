#!/usr/bin/env bash
# Windows lane: build/windows-x64/ostrel.node (and the test-only Windows
# helpers), cross-compiled with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "build: mingw-w64 missing, run scripts/setup.sh" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)
[[ -f build/windows-x64/CMakeCache.txt ]] || cmake --preset windows-mingw >/dev/null
cmake --build --preset windows-mingw -j"$jobs" -- --no-print-directory >/dev/null
