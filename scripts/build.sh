#!/usr/bin/env bash
# Configures and builds into build/ (or $TARVELO_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TARVELO_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${TARVELO_BUILD_TYPE:-RelWithDebInfo} \
  -DTARVELO_WERROR=$werror "${launcher[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
