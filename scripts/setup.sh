#!/usr/bin/env bash
# Installs what this machine is missing, and nothing else: on Debian the
# packages listed in scripts/debian-packages (apt-get), then everywhere the
# npm packages of the committed lock file (npm ci) when node_modules does not
# match it. On macOS and Windows the toolchain is the machine's own (Xcode's
# clang; MSYS2's mingw-w64 or MSVC) and node comes from its installer.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "$(uname -s)" == Linux ]]; then
  missing=()
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$pkg")
    fi
  done < scripts/debian-packages

  # node and npm may come from elsewhere than Debian on a developer's machine.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    keep=()
    for pkg in "${missing[@]+"${missing[@]}"}"; do [[ "$pkg" == nodejs || "$pkg" == npm ]] || keep+=("$pkg"); done
    missing=("${keep[@]+"${keep[@]}"}")
  fi

  if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

command -v node >/dev/null || { echo "setup: node is missing (install Node.js 22 or later)" >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.lock-stamp
want=$(node -e 'process.stdout.write(require("crypto").createHash("sha256").update(require("fs").readFileSync("package-lock.json")).digest("hex"))')
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi

# Lane-specific steps (each installs only what is missing, and only where
# its lane runs).
for step in scripts/setup.d/*.sh; do
  [[ -e "$step" ]] || continue
  bash "$step"
done
