#!/usr/bin/env bash
# Windows lane: build/windows-x64/ostrel.node (and the test-only Windows
# helpers), cross-compiled with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "build: mingw-w64 missing, run scripts/setup.sh" >&2; exit 1; }
# shellcheck disable=SC1091
source scripts/build.d/progress.bash
build_preset windows-mingw build/windows-x64
