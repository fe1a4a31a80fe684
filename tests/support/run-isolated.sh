#!/bin/sh
# run-isolated.sh BASE PROGRAM ARGS...: runs one test process with its own folder for per-user
# locks and sockets, below BASE. ctest runs test processes side by side, and a process-wide lock
# one test takes (the main gate, the library lock) would otherwise fail a test in the other
# process. Programs the test starts inherit the folder, so they still share its locks.
base=$1
shift
mkdir -p -m 700 "$base" || exit 1
dir=$(mktemp -d "$base/process-XXXXXX") || exit 1
# Without a session bus address, the D-Bus library forks a launcher from whichever thread first
# asks for the bus; in a threaded process under AddressSanitizer that child can spin for ever on
# an allocator lock another thread held at the fork, and the asking thread waits for it. A bus
# that is not there fails at once instead. Tests that need a bus start their own.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/no-session-bus
fi
TARVELO_RUNTIME_DIR=$dir "$@"
status=$?
rm -rf "$dir"
exit $status
