#!/usr/bin/env bash
# The whole test run: setup, every build (sanitizer builds included), every suite.
#   bash scripts/test.sh                      this machine's builds, then its suites
#   bash scripts/test.sh --no-build           the suites only, on what is built
#   bash scripts/test.sh [--no-build] test/ostrel test/pomerine/pomerine.test.js
#                                             those suites only (directories or files)
# Which suites are this machine's: on Linux every one (the Windows addon in
# node.exe under Wine, the macOS addons on GNUstep); on a Mac the Apple
# suites on Apple's own frameworks; on Windows the ostrel suites in the
# node.exe that runs them. Kept to bash 3.2, the Mac's own.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [[ "${1:-}" == "--no-build" ]]; then
  build=0
  shift
fi

# On Windows the suites share the one desktop and its foreground (under Wine
# each window suite has a desktop of its own): one suite file at a time.
concurrency=4
case "$(uname -s)" in
  Darwin) build_args=(); mine=(test/pomerine test/quietude test/screenshot test/spine/headers.test.js) ;;
  MINGW* | MSYS* | CYGWIN*) build_args=(); mine=(test/ostrel test/ostrel-ui); concurrency=1 ;;
  *) build_args=(--sanitize); mine=(test) ;;
esac

if ((build)); then
  bash scripts/setup.sh
  bash scripts/build.sh ${build_args[@]+"${build_args[@]}"}
fi

(($#)) || set -- "${mine[@]}"
for named in "$@"; do
  [[ -e "$named" ]] || { echo "test: $named does not exist" >&2; exit 1; }
done
# node 20 takes no globs: every *.test.js under what was named, in a stable order.
suites=()
while IFS= read -r suite; do suites+=("$suite"); done < <(find "$@" -name '*.test.js' | sort)
((${#suites[@]})) || { echo "test: no *.test.js under $*" >&2; exit 1; }
exec node --test --test-concurrency="${TEST_CONCURRENCY:-$concurrency}" "${suites[@]}"
