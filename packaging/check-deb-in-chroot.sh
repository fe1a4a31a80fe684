#!/usr/bin/env bash
# Installs the Debian package in a fresh Debian 12 chroot made with debootstrap and runs it there:
# the simulated adapter, `tarvelo status` against it, and `pelmora` on the offscreen platform for
# a few seconds. Needs root and the network (the Debian mirror). Not part of CI.
#   packaging/check-deb-in-chroot.sh PACKAGE.deb [CHROOT_DIR]
set -euo pipefail
deb=$(readlink -f "${1:?usage: $0 PACKAGE.deb [CHROOT_DIR]}")
root=${2:-/var/tmp/tarvelo-chroot}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }

if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
if [ ! -x "$root/usr/bin/apt-get" ]; then
    debootstrap --variant=minbase bookworm "$root" "$mirror"
fi

mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
}
trap cleanup EXIT
for fs in proc dev dev/pts; do
    if ! mountpoint -q "$root/$fs"; then
        mount --bind "/$fs" "$root/$fs" && mounted+=("$root/$fs")
    fi
done

cp "$deb" "$root/tmp/package.deb"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update -qq
# apt resolves the package's dependencies from the mirror, as on a clean machine.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    /tmp/package.deb

in_root bash -euo pipefail -c '
    export W32N50_ADAPTERS=/tmp/adapters XDG_CONFIG_HOME=/tmp/home/config \
        XDG_DATA_HOME=/tmp/home/data XDG_RUNTIME_DIR=/tmp/home/run
    mkdir -p "$W32N50_ADAPTERS" /tmp/home/run && chmod 700 /tmp/home/run
    for program in pelmora tarvelo tarvelo-adapter-sim tarvelo-trace tarvelo-modem tarvelo-console; do
        command -v "$program" >/dev/null || { echo "not installed: $program"; exit 1; }
    done
    tarvelo-adapter-sim & sim=$!
    trap "kill $sim 2>/dev/null" EXIT
    for _ in $(seq 50); do [ -S "$W32N50_ADAPTERS/TarveloSim0.sock" ] && break; sleep 0.1; done
    echo "== tarvelo status"
    tarvelo status
    echo "== pelmora (offscreen, 8 s)"
    QT_QPA_PLATFORM=offscreen TARVELO_DEBUG=1 pelmora >/tmp/pelmora.out 2>/tmp/pelmora.err & gui=$!
    sleep 8
    if kill -0 $gui 2>/dev/null; then
        kill $gui; wait $gui 2>/dev/null || true
        echo "pelmora ran for 8 s"
        grep -m3 -i "connect" /tmp/pelmora.err || true
    else
        wait $gui; echo "pelmora ended early: $?"; cat /tmp/pelmora.err; exit 1
    fi
    echo "== pkg-config"
    if command -v pkg-config >/dev/null; then pkg-config --cflags --libs libtorvane; fi
'
echo "the package installs and runs in $root"
