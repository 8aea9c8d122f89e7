#!/usr/bin/env bash
# The whole test run: setup, every build (sanitizer builds included), every suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh --sanitize
exec node --test --test-concurrency="${TEST_CONCURRENCY:-4}" test/
