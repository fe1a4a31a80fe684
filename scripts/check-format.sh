#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of it (.clang-format),
# or, once spdx_check below is on, when a tracked source file lacks its licence line.
# Run by the plain test stage; `clang-format -i FILE` mends a file it names, scripts/add-spdx.sh
# the licence lines.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "clang-format: every tracked C and C++ file is formatted"
# Off until the commit that runs scripts/add-spdx.sh over the tree turns it on.
spdx_check=off
if [ "$spdx_check" = on ]; then scripts/add-spdx.sh --check; fi
