#!/usr/bin/env bash
# Builds every deliverable this machine can build, at fixed paths:
#   build/linux-v3/*.node, build/linux-v2/*.node   (library version 3 and 2)
#   build/linux-asan-v3, build/linux-asan-v2       (sanitizer lane, with --sanitize)
#   build/linux-tsan-v3                            (ThreadSanitizer, with --sanitize)
# Further lanes add their presets through scripts/build.d/*.sh.
# Progress: each preset's configure and every target as the build tool
# finishes it; compiler messages pass through. BUILD_JOBS caps the parallel
# jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC1091
source scripts/setup.d/node-tools.env
jobs=${BUILD_JOBS:-$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)}
export BUILD_JOBS=$jobs
# One preset, with the build tool's output shown (the CI jobs):
#   bash scripts/build.sh --preset macos-arm64
# CMAKE_GENERATOR, when set, replaces the preset's generator (Ninja under
# MSYS2, where no Unix make is at hand).
if [[ "${1:-}" == "--preset" ]]; then
  preset=${2:?"usage: scripts/build.sh --preset <name> (see cmake --list-presets)"}
  cmake --preset "$preset" ${CMAKE_GENERATOR:+-G "$CMAKE_GENERATOR"}
  exec cmake --build --preset "$preset" -j"$jobs"
fi
case "$(uname -s)" in
  Darwin)
    # On a Mac: the bundles of this Mac's own architecture, the ones its node
    # loads (the other preset builds too, with --preset).
    exec bash "$0" --preset "$([[ $(uname -m) == arm64 ]] && echo macos-arm64 || echo macos-x64)" ;;
  MINGW* | MSYS* | CYGWIN*)
    # On Windows: ostrel with each toolchain at hand (MSYS2's mingw-w64; MSVC
    # from a developer prompt).
    built=0
    if command -v x86_64-w64-mingw32-g++ >/dev/null; then bash "$0" --preset windows-mingw; built=1; fi
    if command -v cl >/dev/null; then bash "$0" --preset windows-msvc; built=1; fi
    ((built)) || { echo "build: neither mingw-w64's g++ nor MSVC's cl is on PATH" >&2; exit 1; }
    exit 0 ;;
esac

presets=(linux-v3 linux-v2 linux-clang-v3 linux-clang-v2)
[[ "${1:-}" == "--sanitize" ]] && presets+=(linux-asan-v3 linux-asan-v2 linux-tsan-v3)

# shellcheck disable=SC1091
source scripts/build.d/progress.bash
started=$SECONDS
for preset in "${presets[@]}"; do
  build_preset "$preset"
done

for step in scripts/build.d/*.sh; do
  [[ -e "$step" ]] || continue
  bash "$step"
done
echo "build: done in $((SECONDS - started)) s"
