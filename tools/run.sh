#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on a data
# directory with a demo company (made on the first run). Usage: tools/run.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target orb -j"$(nproc)"
dir="${1:-demo}"
if [ ! -e "$dir/COMPANY.DAT" ]; then
  mkdir -p "$dir"
  build/orb --demo "$dir"
fi
exec build/orb "$dir"
