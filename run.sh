#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and starts the game from its own folder.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Just the program and its content: the tests of this tree are test.sh's.
cmake --build "$build" --target Mahjongg

game="$build/bin/Mahjongg"
if [ ! -x "$game" ]; then
  echo "The program entry is not built yet: the libraries are built, there is nothing to start."
  exit 0
fi
cd "$(dirname "$game")"
exec ./Mahjongg "$@"
