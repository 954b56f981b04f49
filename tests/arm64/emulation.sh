# shellcheck shell=bash
# Sourced by the arm64 checks: makes the kernel run arm64 programs through
# qemu-user-static (binfmt_misc), so a test script can start the arm64 build's
# program by its path and chroot can enter an arm64 root. This is what
# systemd-binfmt does at boot from qemu-user-static's own entry; a machine
# without systemd running (a container, CI) gets it here. The entry carries
# the F flag: the kernel keeps the emulator open, so no copy of it is needed
# inside the root.
stepper_arm64_emulation() {
  local registry=/proc/sys/fs/binfmt_misc entry=/usr/lib/binfmt.d/qemu-aarch64.conf
  if [[ ! -e $registry/status ]]; then
    mount -t binfmt_misc binfmt_misc "$registry" 2>/dev/null || {
      echo "arm64: binfmt_misc is not mounted and could not be: sudo mount -t binfmt_misc binfmt_misc $registry" >&2
      return 1
    }
  fi
  if [[ ! -e $registry/qemu-aarch64 ]]; then
    [[ -f $entry ]] || { echo "arm64: no $entry: sudo apt-get install qemu-user-static" >&2; return 1; }
    cat "$entry" >"$registry/register" 2>/dev/null || {
      echo "arm64: could not register qemu-aarch64 with binfmt_misc: sudo sh -c 'cat $entry >$registry/register'" >&2
      return 1
    }
  fi
  grep -q '^flags: .*F' "$registry/qemu-aarch64" || {
    echo "arm64: qemu-aarch64 is registered without the F flag, so it cannot run inside a chroot:" \
      "sudo sh -c 'echo -1 >$registry/qemu-aarch64', then run this again" >&2
    return 1
  }
  # An arm64 program runs: the target's dynamic loader, asked its version.
  /lib/ld-linux-aarch64.so.1 --version >/dev/null 2>&1 || {
    echo "arm64: an arm64 program does not run here although qemu-aarch64 is registered" >&2
    return 1
  }
}
