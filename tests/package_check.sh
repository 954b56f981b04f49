#!/usr/bin/env bash
# Builds the Debian package, checks its dependencies, unpacks it into a
# scratch root and runs the installed copy: --version finds the installed
# sounds, and a batch script runs, with and without the installed classic
# mount profile.
set -euo pipefail
build=$1
source_dir=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
package=$(ls "$work"/*.deb)
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6multimedia6 fonts-liberation2 libtomlplusplus3; do
  [[ $depends == *"$needed"* ]] || { echo "FAIL: Depends lacks $needed" >&2; exit 1; }
done

dpkg -x "$package" "$work/root"
for file in usr/bin/stepper-panel usr/share/applications/stepper-panel.desktop \
  usr/share/pixmaps/stepper-panel.png "usr/share/stepper-panel/sounds/engine starting.wav" \
  usr/lib/udev/rules.d/60-stepper-panel-ftdi.rules usr/lib/systemd/system/stepper-panel.service \
  usr/lib/sysusers.d/stepper-panel.conf usr/share/doc/stepper-panel/examples/stepper-panel-port.conf \
  usr/share/doc/stepper-panel/operating.md usr/share/doc/stepper-panel/panel-labelled.png \
  usr/share/stepper-panel/profiles/28byj-48.toml usr/share/doc/stepper-panel/mount-profile.md; do
  [[ -e $work/root/$file ]] || { echo "FAIL: the package lacks /$file" >&2; exit 1; }
done
# The firmware the build made, for flashing an Uno or Nano from the installed package.
if [[ -f $build/firmware/stepper_firmware.hex ]]; then
  cmp "$build/firmware/stepper_firmware.hex" "$work/root/usr/share/stepper-panel/firmware/stepper_firmware.hex" ||
    { echo "FAIL: the package lacks the firmware the build made" >&2; exit 1; }
fi

installed="$work/root/usr/bin/stepper-panel"
version=$(cd / && "$installed" --version)
echo "$version"
[[ $version == *"sounds: $work/root/usr/share/stepper-panel/sounds"* ]] ||
  { echo "FAIL: the installed program does not find its sounds" >&2; exit 1; }

LC_ALL=C "$installed" --script "$source_dir/tests/golden/target_b.script" >"$work/out.txt"
diff <(cat "$work/out.txt"; echo "exit 0") "$source_dir/tests/golden/target_b.expected"
LC_ALL=C "$installed" --script "$source_dir/tests/golden/target_b.script" \
  --mount "$work/root/usr/share/stepper-panel/profiles/classic.toml" >"$work/out.txt"
diff <(cat "$work/out.txt"; echo "exit 0") "$source_dir/tests/golden/target_b.expected"
echo "ok: the installed copy runs the batch script, with and without the installed classic profile"
