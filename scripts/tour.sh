#!/usr/bin/env bash
# The tour: installs and builds what is missing (only what the tour itself
# runs: Node 22 here, node.exe 22 for the Wine lane), then runs every export
# of every addon this machine can run, with DEBUG set, and shows the
# results. On Linux x86-64 it runs on the project's own Node 22
# (scripts/setup.d/node-tools.env), never the machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tour
bash scripts/build.sh
# shellcheck disable=SC1091
source scripts/setup.d/node-tools.env
echo "tour: node $(node -p 'process.versions.node') ($(command -v node))"
exec node scripts/tour.js "$@"
