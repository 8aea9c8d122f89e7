# shellcheck shell=bash
# Sourced by build.sh and the build.d steps: build_preset <preset> [<build
# folder>, build/<preset> unless named] configures a preset when its folder
# holds no configuration yet and builds it, printing
# "build: <preset>: configure" and one line per target as the build tool
# finishes it ("build: <preset> [ 40%] Built target pomerine"); the
# per-file lines are left out, warnings and errors pass through.
build_preset() {
  local preset=$1 dir=${2:-build/$1}
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    echo "build: $preset: configure"
    cmake --preset "$preset" >/dev/null
  fi
  cmake --build --preset "$preset" -j"${BUILD_JOBS:-2}" -- --no-print-directory 2>&1 |
    awk -v p="$preset" '
      /^\[ *[0-9]+%\] Built target / { print "build: " p " " $0; fflush(); next }
      /^\[ *[0-9]+%\] / || /^(Consolidate|Scanning) / { next }
      { print; fflush() }'
}
