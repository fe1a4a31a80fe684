#!/bin/sh
# run-isolated.sh BASE PROGRAM ARGS...: runs one test process with its own folder for per-user
# locks and sockets, below BASE. ctest runs test processes side by side, and a process-wide lock
# one test takes (the main gate, the library lock) would otherwise fail a test in the other
# process. Programs the test starts inherit the folder, so they still share its locks.
base=$1
shift
mkdir -p -m 700 "$base" || exit 1
dir=$(mktemp -d "$base/process-XXXXXX") || exit 1
TARVELO_RUNTIME_DIR=$dir "$@"
status=$?
rm -rf "$dir"
exit $status
