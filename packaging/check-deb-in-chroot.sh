#!/usr/bin/env bash
# Installs the Debian packages in a fresh Debian 12 chroot made with debootstrap and runs them
# there. The packages are offered as a local apt repository, so apt resolves the dependencies
# between them, and the rest from the mirror, as on a clean machine:
#   1. tarvelo-utility alone: pelmora and tarvelo come with libtorvane1 and libw32n50-1 only;
#   2. tarvelo-tools: `tarvelo status` against its simulated adapter, `pelmora` offscreen;
#   3. libtorvane-dev and libw32n50-dev: pkg-config finds libtorvane, the links and headers are there.
# Needs root and the network (the Debian mirror). Not part of CI.
#   packaging/check-deb-in-chroot.sh DEB_DIR [CHROOT_DIR]      (DEB_DIR: packaging/build-debs.sh's)
set -euo pipefail
deb_dir=$(readlink -f "${1:?usage: $0 DEB_DIR [CHROOT_DIR]}")
root=${2:-/var/tmp/tarvelo-chroot}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }
ls "$deb_dir"/tarvelo-utility_*.deb >/dev/null || { echo "no packages in $deb_dir" >&2; exit 2; }

for tool in debootstrap dpkg-scanpackages; do
    if ! command -v "$tool" >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            debootstrap dpkg-dev
    fi
done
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

rm -rf "$root/srv/tarvelo-debs"
mkdir -p "$root/srv/tarvelo-debs"
cp "$deb_dir"/*.deb "$root/srv/tarvelo-debs/"
(cd "$root/srv/tarvelo-debs" && dpkg-scanpackages --multiversion . /dev/null >Packages 2>/dev/null)
echo "deb [trusted=yes] file:/srv/tarvelo-debs ./" >"$root/etc/apt/sources.list.d/tarvelo.list"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
install_in_root() {
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}
ours_installed() {
    # dpkg-query fails for the packages never installed, which are the ones left out anyway.
    { in_root dpkg-query -W -f='${db:Status-Status} ${Package}\n' tarvelo-utility tarvelo-tools \
        libtorvane1 libtorvane-dev libw32n50-1 libw32n50-dev 2>/dev/null || true; } | awk '$1 == "installed" { print $2 }' | sort |
        tr '\n' ' '
}

in_root apt-get update -qq
echo "== 1. tarvelo-utility alone"
install_in_root tarvelo-utility
installed=$(ours_installed)
echo "installed: $installed"
[ "$installed" = "libtorvane1 libw32n50-1 tarvelo-utility " ] || { echo "unexpected set of packages" >&2; exit 1; }
for soname in libtorvane.so.1 libw32n50.so.1; do
    in_root ldconfig -p | grep -F "$soname " || { echo "$soname not in the cache" >&2; exit 1; }
done
in_root bash -c 'command -v pelmora && command -v tarvelo && ! command -v tarvelo-adapter-sim'

echo "== 2. tarvelo-tools: tarvelo status against the simulated adapter"
install_in_root tarvelo-tools
in_root bash -euo pipefail -c '
    export W32N50_ADAPTERS=/tmp/adapters XDG_CONFIG_HOME=/tmp/home/config \
        XDG_DATA_HOME=/tmp/home/data XDG_RUNTIME_DIR=/tmp/home/run
    mkdir -p "$W32N50_ADAPTERS" /tmp/home/run && chmod 700 /tmp/home/run
    tarvelo-adapter-sim & sim=$!
    trap "kill $sim 2>/dev/null" EXIT
    for _ in $(seq 50); do [ -S "$W32N50_ADAPTERS/TarveloSim0.sock" ] && break; sleep 0.1; done
    echo "-- tarvelo status"
    tarvelo status
    echo "-- pelmora (offscreen, 8 s)"
    QT_QPA_PLATFORM=offscreen TARVELO_DEBUG=1 pelmora >/tmp/pelmora.out 2>/tmp/pelmora.err & gui=$!
    sleep 8
    if kill -0 $gui 2>/dev/null; then
        kill $gui; wait $gui 2>/dev/null || true
        echo "pelmora ran for 8 s"
    else
        wait $gui; echo "pelmora ended early: $?"; cat /tmp/pelmora.err; exit 1
    fi
    echo "-- manual page"
    zcat /usr/share/man/man1/tarvelo.1.gz | head -3
'

echo "== 3. libtorvane-dev and libw32n50-dev"
install_in_root libtorvane-dev libw32n50-dev pkg-config
in_root pkg-config --cflags --libs libtorvane
in_root bash -c 'ls /usr/lib/*/libtorvane.so /usr/lib/*/libw32n50.so /usr/include/torvane.h /usr/include/w32n50.h' 
echo "the packages install and run in $root"
