#!/usr/bin/env bash
# Installs the arm64 package into a fresh copy of a minimal Debian 12 arm64
# root with apt-get, as a Raspberry Pi user would, and runs it there under
# emulation: --version finds the installed sounds, a golden batch script
# prints what it should (with and without the installed classic profile), the
# service's own command line serves and answers a JSON-RPC call with the token
# it wrote, and the service unit passes systemd-analyze verify.
#   tests/arm64/installed_check.sh ROOT.tar PACKAGE.deb WORK [FIRMWARE.hex]
# WORK is emptied and used for the root; FIRMWARE.hex, when given, must be
# byte for byte the firmware the package installed.
set -euo pipefail
tarball=$1
package=$2
work=$3
firmware=${4:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
root=$work/root
pid=

fail() { echo "FAIL: $*" >&2; exit 1; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C "$@"; }
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  # The root's /proc is unmounted before anything is removed.
  if mountpoint -q "$root/proc"; then umount "$root/proc" || return; fi
  rm -rf "$root"
}
trap cleanup EXIT

cleanup
mkdir -p "$root"
tar -xf "$tarball" -C "$root"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"  # the root's apt looks names up as this machine does
before=$(in_root dpkg-query -W -f='${Package}\n' | sort)
mkdir -p "$root/tmp/install"
cp "$package" "$root/tmp/install/"
in_root apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update failed in the arm64 root"; }
# Without the recommended sound server: it would only lengthen the check.
in_root sh -c 'cd /tmp/install && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./stepper-panel_*_arm64.deb' \
  >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get could not install $(basename "$package")"; }
comm -13 <(echo "$before") <(in_root dpkg-query -W -f='${Package}\n' | sort) >"$work/added-packages.txt"
grep -E '^(Need to get|After this operation)' "$work/apt.log" || true
echo "apt-get installed $(wc -l <"$work/added-packages.txt") packages on top of the minimal root" \
  "(listed in $work/added-packages.txt)"

# The program, its sounds and its firmware where the package put them.
version=$(in_root stepper-panel --version)
echo "$version"
[[ $version == *"sounds: /usr/share/stepper-panel/sounds"* ]] || fail "the installed program does not find its sounds"
if [[ -n $firmware ]]; then
  cmp "$firmware" "$root/usr/share/stepper-panel/firmware/stepper_firmware.hex" ||
    fail "the package's firmware differs from $firmware"
  echo "ok: the package's firmware is $firmware, byte for byte"
fi

# A golden batch script, as packaged, with and without the installed profile.
mkdir -p "$root/tmp/golden"
cp "$source_dir/tests/golden/target_b.script" "$root/tmp/golden/"
for profile in "" /usr/share/stepper-panel/profiles/classic.toml; do
  in_root stepper-panel --script /tmp/golden/target_b.script ${profile:+--mount "$profile"} >"$work/out.txt" ||
    fail "the batch script ended with an error${profile:+ under $profile}"
  diff <(cat "$work/out.txt"; echo "exit 0") "$source_dir/tests/golden/target_b.expected" ||
    fail "the batch script printed otherwise${profile:+ under $profile}"
done
echo "ok: the installed program runs the golden batch script, with and without the installed classic profile"

# The service: its system user (made by the package's postinst through
# systemd-sysusers), its state folder as systemd would make it, and its own
# command line with the address on a free port instead of 8080.
unit=$root/usr/lib/systemd/system/stepper-panel.service
user=$(grep '^stepper-panel:' "$root/etc/passwd") || fail "the package made no stepper-panel user"
IFS=: read -r _ _ uid gid _ home _ <<<"$user"
install -d -m 0700 -o "$uid" -g "$gid" "$root$home"
command=$(sed -n 's/^ExecStart=//p' "$unit")
backend=$(sed -n 's/^Environment=STEPPER_PORT=//p' "$unit")
command=${command//'${STEPPER_SERVE}'/127.0.0.1:0}
command=${command//'${STEPPER_PORT}'/$backend}
[[ $command == /usr/bin/stepper-panel* && $command != *'${'* ]] || fail "cannot read the unit's ExecStart: $command"
chroot --userspec="$uid:$gid" "$root" env -i HOME="$home" PATH=/usr/bin:/bin \
  sh -c "cd $home && exec $command" 2>"$work/serve.txt" &
pid=$!
for _ in $(seq 300); do
  grep -q 'web panel at' "$work/serve.txt" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/serve.txt" >&2; fail "the service's command ended at start"; }
  sleep 0.1
done
port=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/serve.txt" | cut -d: -f3) || fail "no address in: $(cat "$work/serve.txt")"
token=$(cat "$root$home/token") || fail "the service wrote no token file"
[[ $(stat -c '%a %u' "$root$home/token") == "600 $uid" ]] || fail "the token file is not the service user's alone"
rpc() {
  curl -s --max-time 10 -H "Authorization: Bearer $token" -d "$1" "http://127.0.0.1:$port/api/rpc"
}
status=$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' \
  -d '{"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":1}' "http://127.0.0.1:$port/api/rpc")
[[ $status == 401 ]] || fail "a call without the token answered $status"
answer=$(rpc '{"jsonrpc":"2.0","method":"click","params":{"name":"cmd_B"},"id":2}')
[[ $answer == *'"result":"done"'* ]] || fail "the click on Target B answered: $answer"
# Target B is 50 steps up: the step engine moves the simulated mount.
for _ in $(seq 100); do
  answer=$(rpc '{"jsonrpc":"2.0","method":"state","params":{"name":"position_actual_V"},"id":3}')
  [[ $answer == *'"result"'* && $answer != *'"value":"0"'* ]] && break
  sleep 0.1
done
[[ $answer == *'"result"'* && $answer != *'"value":"0"'* ]] || fail "the mount did not move: $answer"
kill -TERM "$pid"
wait "$pid" && code=0 || code=$?
pid=
[[ $code == 0 ]] || { cat "$work/serve.txt" >&2; fail "the service's command exited $code after SIGTERM"; }
echo "ok: the service's command served on port $port, moved the mount on a JSON-RPC call with its token and stopped on SIGTERM"

# The unit alone, then with the example drop-in as shipped, then with its
# Raspberry Pi lines (the GPIO header) taken instead.
verify() {
  in_root systemd-analyze verify stepper-panel.service >"$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt" >&2; fail "systemd-analyze verify refuses the service unit $1"; }
  [[ ! -s $work/verify.txt ]] || { cat "$work/verify.txt" >&2; fail "systemd-analyze verify warns about the unit $1"; }
}
verify alone
example=$root/usr/share/doc/stepper-panel/examples/stepper-panel-port.conf
drop_in=$root/etc/systemd/system/stepper-panel.service.d/port.conf
mkdir -p "$(dirname "$drop_in")"
cp "$example" "$drop_in"
verify "with the example drop-in"
{ echo '[Service]'; sed -n '/GPIO header/,/^$/s/^#\([A-Z]\)/\1/p' "$example"; } >"$drop_in"
grep -q '^Environment=STEPPER_PORT=gpio' "$drop_in" || fail "the example drop-in has no GPIO lines"
verify "with the example's GPIO lines"
echo "ok: the service unit passes systemd-analyze verify, alone and with the example drop-in (as shipped, and for GPIO)"
