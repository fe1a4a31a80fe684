#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated adapter (unless an adapter is already
# registered) and runs the utility against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
bin=${TARVELO_BUILD_DIR:-build}/bin

adapter_dir=${W32N50_ADAPTERS:-${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/w32n50}}
adapter_dir=${adapter_dir:-/tmp/w32n50-$(id -u)}
sim_pid=
if ! compgen -G "$adapter_dir/*.sock" >/dev/null; then
  "$bin/tarvelo-adapter-sim" &
  sim_pid=$!
  trap 'kill $sim_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do compgen -G "$adapter_dir/*.sock" >/dev/null && break; sleep 0.1; done
fi

if [ -x "$bin/pelmora" ]; then
  "$bin/pelmora"
else
  "$bin/tarvelo" adapters
fi
