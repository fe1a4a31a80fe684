#!/usr/bin/env bash
# Configures and builds into build/ (or $TARVELO_BUILD_DIR). Extra arguments go to cmake.
# $TARVELO_BUILD_TARGETS (space-separated) builds only those targets instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TARVELO_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout and no build folder in the hash: a fresh clone elsewhere
  # and each stage's build folder hit the same cache entries.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  # ccache caches the compilations of and with precompiled headers only when these are loose.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${TARVELO_BUILD_TYPE:-RelWithDebInfo} \
  -DTARVELO_WERROR=$werror "${launcher[@]}" "$@" >/dev/null
targets=()
for target in ${TARVELO_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
