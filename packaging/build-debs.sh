#!/usr/bin/env bash
# Builds the Debian packages from a clean build in a temporary folder (or $TARVELO_DEB_BUILD_DIR,
# kept, for reuse) and checks each with lintian; fails on any lintian error or warning.
#   packaging/build-debs.sh [OUTPUT_DIR]      (default: build-debs/)
# Configured the Debian way: prefix /usr, the multiarch library folder, dpkg-buildflags.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
output_dir=$(readlink -f "${1:-build-debs}")
build_dir=${TARVELO_DEB_BUILD_DIR:-}
if [ -z "$build_dir" ]; then
    build_dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-debs.XXXXXX")
    trap 'rm -rf "$build_dir"' EXIT
fi

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS; the preprocessor's flags ride along with both.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$source_dir CCACHE_NOHASHDIR=1
fi
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" \
    -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCH=OFF -DTARVELO_WERROR=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && rm -f ./*.deb && cpack -G DEB >/dev/null)

mkdir -p "$output_dir"
rm -f "$output_dir"/*.deb
cp "$build_dir"/*.deb "$output_dir"/
echo "packages in $output_dir:"
ls -1 "$output_dir"/*.deb

if ! command -v lintian >/dev/null; then
    echo "lintian is not installed: packages not checked" >&2
    exit 1
fi
status=0
for deb in "$output_dir"/*.deb; do
    report=$(lintian --fail-on none "$deb")
    if [ -n "$report" ]; then echo "$report"; fi
    if grep -q '^[EW]: ' <<<"$report"; then status=1; fi
done
if [ "$status" -eq 0 ]; then echo "lintian: no error and no warning"; fi
exit "$status"
