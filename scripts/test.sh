#!/usr/bin/env bash
# The whole test run: setup, every build (sanitizer builds included), every suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh --sanitize
# node 20 takes no globs: every test/**/*.test.js, in a stable order.
mapfile -t suites < <(find test -name '*.test.js' | sort)
exec node --test --test-concurrency="${TEST_CONCURRENCY:-4}" "${suites[@]}"
