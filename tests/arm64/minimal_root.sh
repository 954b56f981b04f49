#!/usr/bin/env bash
# Makes a minimal Debian 12 arm64 root as a tarball, for installing the arm64
# package into: minbase (the essential packages and apt) and systemd, as on a
# Raspberry Pi, whose service manager the package's unit and its system user
# are for. mmdebstrap runs the root's own programs through qemu-user-static
# (tests/arm64/emulation.sh must have registered it). A tarball already at the
# path is kept: one run makes it once, later runs reuse it.
#   tests/arm64/minimal_root.sh build-arm64/minimal-root.tar
set -euo pipefail
tarball=$1
[[ -f $tarball && -s $tarball ]] && { echo "minimal root: reusing $tarball"; exit 0; }
# Debian's own mirrors for bookworm, its updates and its security fixes
# (mmdebstrap's default). dpkg in the root skips fsync: nothing there needs
# to survive a crash, and under emulation it is much of the time.
rm -f "$tarball.partial"
mmdebstrap --quiet --format=tar --variant=minbase --include=systemd --architectures=arm64 \
  --dpkgopt=force-unsafe-io bookworm "$tarball.partial" </dev/null
mv "$tarball.partial" "$tarball"
echo "minimal root: made in $SECONDS s, $(du -h "$tarball" | cut -f1) in $tarball"
