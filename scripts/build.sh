#!/usr/bin/env bash
# Builds every deliverable this machine can build, at fixed paths:
#   build/linux-v3/*.node, build/linux-v2/*.node   (library version 3 and 2)
#   build/linux-asan-v3, build/linux-asan-v2       (sanitizer lane, with --sanitize)
# Further lanes add their presets through scripts/build.d/*.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

presets=(linux-v3 linux-v2 linux-clang-v3 linux-clang-v2)
[[ "${1:-}" == "--sanitize" ]] && presets+=(linux-asan-v3 linux-asan-v2)

for preset in "${presets[@]}"; do
  [[ -f "build/$preset/CMakeCache.txt" ]] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" -- --no-print-directory >/dev/null
done

for step in scripts/build.d/*.sh; do
  [[ -e "$step" ]] || continue
  bash "$step"
done
