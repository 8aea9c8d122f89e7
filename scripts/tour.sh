#!/usr/bin/env bash
# The tour: installs and builds what is missing, then runs every export of
# every addon this machine can run, with DEBUG set, and shows the results.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec node scripts/tour.js "$@"
