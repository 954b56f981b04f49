# Sourced by the other scripts: installs the Debian 12 packages they need,
# when they are missing. As root it runs apt-get itself; otherwise it prints
# the line to run and stops. Each package sits in exactly one list, with why
# it is there (tests/deps_check.sh checks that and who installs which list).
# The lists are read by name (stepper_install run ...), not as variables:
# shellcheck shell=bash disable=SC2034

# What building and running the panel need: scripts/run.sh installs these alone.
stepper_run_packages=(
  cmake  # configures the build
  g++  # compiles the panel (C++20)
  make  # runs the build that cmake writes
  pkg-config  # finds libgpiod, libftdi1, libusb and libmosquitto for the build
  qt6-base-dev  # Qt 6.4: the window, its painting, the event loop and the network
  qt6-multimedia-dev  # the sound cues' players
  qt6-websockets-dev  # the remote server's WebSocket (remote/)
  libgl-dev  # the OpenGL headers that Qt's Gui module asks for at configure time
  fonts-liberation2  # the panel's fonts (the package depends on them too)
  libgpiod-dev  # the GPIO port backend (--port gpio): libgpiod v1 headers and library
  libftdi1-dev  # the FTDI bit-bang port backend (--port ftdi): libftdi1 headers and library
  libtomlplusplus-dev  # toml++ 3.3: reads the mount profile behind --mount (profile/)
  libmosquitto-dev  # the MQTT client library behind --mqtt (mqtt/)
)

# What building the Debian package adds (scripts/package.sh).
stepper_package_packages=(
  dpkg-dev  # dpkg-shlibdeps: the package's dependencies from the libraries the program links
  gcc-avr  # builds the ATmega328P firmware for --port serial (firmware/), shipped in the package
  avr-libc  # the C library and device headers that firmware builds against
)

# What cross-building for 64-bit ARM adds (scripts/package.sh arm64): the
# cross compiler, and the target's libraries beside this machine's own.
stepper_arm64_packages=(
  g++-aarch64-linux-gnu  # compiles for arm64 (cmake/toolchain-arm64.cmake)
  qemu-user-static  # runs the arm64 programs the build itself runs (the sound cues, test discovery)
  qt6-base-dev:arm64  # Qt for arm64; its moc, rcc and uic are this machine's (qt6-base-dev-tools)
  qt6-multimedia-dev:arm64  # the sound cues' players, for arm64
  qt6-websockets-dev:arm64  # the remote server's WebSocket, for arm64
  libgl-dev:arm64  # the OpenGL headers Qt's Gui module asks for, for arm64
  libgpiod-dev:arm64  # the GPIO backend, for arm64: a Raspberry Pi's header
  libftdi1-2:arm64  # the FTDI backend's library; its -dev installs for one architecture only
  libusb-1.0-0-dev:arm64  # what libftdi1's header includes, for arm64
  libtomlplusplus-dev:arm64  # the mount profile reader, for arm64
  libmosquitto-dev:arm64  # the MQTT client, for arm64
  libgtest-dev:arm64  # the unit tests, built for arm64 and run under emulation (scripts/test.sh)
  libgmock-dev:arm64  # their matchers, for arm64
)

# What the tests, the checks and the benchmarks add (scripts/test.sh installs
# every list; bench/run all but the arm64 one).
stepper_test_packages=(
  libgtest-dev  # GoogleTest: the unit tests
  libgmock-dev  # GoogleMock: the unit tests' matchers
  locales  # makes the de_DE.UTF-8 locale for the tests that prove numbers ignore it
  xvfb  # an X server for the real window's test
  xauth  # xvfb-run needs it
  xdotool  # clicks the real window under Xvfb
  imagemagick  # reads the window's pixels; draws the pictures in docs/
  sigrok-cli  # reads the VCD port trace back as a second opinion
  pulseaudio  # the real-sound check's private server with a null sink
  pulseaudio-utils  # parec: records what that sink played
  sox  # measures the recorded sound
  clang-14  # the fuzz targets (libFuzzer)
  libclang-rt-14-dev  # clang's sanitizer and libFuzzer runtimes
  clang-tidy  # static analysis with the checked-in configuration
  git  # lists the sources for clang-tidy
  libsimavr-dev  # simulates the ATmega328P so the serial tests run the real firmware
  libsimavrparts1  # simavr's UART-to-pseudo-terminal bridge used by those tests
  libelf-dev  # simavr reads the firmware ELF through libelf
  mosquitto  # a real broker that the MQTT tests and benchmark start on loopback
  openssl  # makes the test CA and broker certificate for the MQTT TLS test
  fonts-dejavu-core  # a serif wider than Liberation Serif: the banner wrap test in other fonts
  chromium  # the web panel's browser test, driven by puppeteer-core (tests/browser/)
  nodejs  # runs the browser test; npm installs puppeteer-core from tests/browser/package-lock.json
  rt-tests  # cyclictest: the reference bench/run prints beside the step engine's timing
  evilwm  # a tiny window manager: tests/small_screen_check.sh runs the window with one and without
  mmdebstrap  # makes the minimal Debian 12 arm64 root the arm64 package is installed into
  arch-test  # mmdebstrap checks with it that arm64 programs run here (through qemu-user-static)
  curl  # the JSON-RPC call to the installed arm64 program
  systemd  # systemd-analyze verify checks the service unit in that root
)

# Installs the named lists (run, package, arm64, test) and any packages named
# after a "--": stepper_install run package -- valgrind
stepper_install() {
  local wanted=() missing=() package name
  while (($#)) && [[ $1 != -- ]]; do
    declare -p "stepper_${1}_packages" >/dev/null 2>&1 ||
      { echo "stepper_install: no list '$1' (run, package, arm64, test)" >&2; return 2; }
    local -n list="stepper_${1}_packages"
    wanted+=("${list[@]}")
    unset -n list
    shift
  done
  [[ ${1:-} == -- ]] && shift
  wanted+=("$@")
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  # Packages for another architecture come from that architecture's lists.
  local add_arch=()
  for name in "${missing[@]}"; do
    [[ $name == *:arm64 && $(dpkg --print-foreign-architectures) != *arm64* ]] &&
      add_arch=(dpkg --add-architecture arm64) && break
  done
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    ((${#add_arch[@]})) && "${add_arch[@]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    local first=""
    ((${#add_arch[@]})) && first="sudo ${add_arch[*]} && "
    echo "Missing packages. Run:  ${first}sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# Everything but the arm64 cross build, and any packages named (bench/run).
stepper_install_packages() {
  stepper_install run package test -- "$@"
}

# A region that writes the decimal comma, for the tests that prove the panel's
# numbers do not depend on the process locale.
stepper_install_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  if [[ $(id -u) -eq 0 ]]; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  else
    echo "Note: no de_DE.UTF-8 locale; the locale tests will be skipped." >&2
  fi
}
