# Sourced by the other scripts: installs the Debian packages the build and the
# tests need, when they are missing. As root it runs apt-get itself;
# otherwise it prints the line to run and stops.
stepper_packages=(
  cmake g++ make pkg-config libgtest-dev libgmock-dev
  qt6-base-dev qt6-multimedia-dev libgl-dev
  fonts-liberation2 locales
  xvfb xauth xdotool imagemagick
  sigrok-cli pulseaudio pulseaudio-utils sox dpkg-dev
  clang-14 libclang-rt-14-dev clang-tidy git
)
stepper_packages+=(libgpiod-dev)  # the GPIO port backend (--port gpio): libgpiod v1 headers and library
stepper_packages+=(libftdi1-dev)  # the FTDI bit-bang port backend (--port ftdi): libftdi1 headers and library
stepper_packages+=(gcc-avr)  # builds the ATmega328P firmware for --port serial (firmware/)
stepper_packages+=(avr-libc)  # the C library and device headers that firmware builds against
stepper_packages+=(libsimavr-dev)  # simulates the ATmega328P so the serial tests run the real firmware
stepper_packages+=(libsimavrparts1)  # simavr's UART-to-pseudo-terminal bridge used by those tests
stepper_packages+=(libelf-dev)  # simavr reads the firmware ELF through libelf
stepper_packages+=(libtomlplusplus-dev)  # toml++ 3.3: reads the mount profile behind --mount (profile/).
stepper_packages+=(libmosquitto-dev)  # The MQTT client library behind --mqtt (mqtt/).
stepper_packages+=(mosquitto)  # A real broker that the MQTT tests and benchmark start on loopback.
stepper_packages+=(openssl)  # Makes the test CA and broker certificate for the MQTT TLS test.
stepper_packages+=(fonts-dejavu-core)  # a serif wider than Liberation Serif: the banner wrap test in other fonts

stepper_install_packages() {
  local missing=() package
  for package in "${stepper_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
      echo "Installing: ${missing[*]}"
      apt-get update -q
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    else
      echo "Missing packages. Run:  sudo apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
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
stepper_packages+=(qt6-websockets-dev)  # The remote server's WebSocket (remote/).
stepper_packages+=(chromium)  # The web panel's browser test, driven by puppeteer-core (tests/browser/).
stepper_packages+=(nodejs)  # Runs the browser test; npm installs puppeteer-core from tests/browser/package-lock.json.
stepper_packages+=(rt-tests)  # cyclictest: the reference bench/run prints beside the step engine's timing
stepper_packages+=(evilwm)  # A tiny window manager: tests/small_screen_check.sh runs the window with one and without.
