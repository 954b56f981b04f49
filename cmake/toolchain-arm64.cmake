# Cross-builds for 64-bit ARM (a Raspberry Pi 3, 4 or 5 on 64-bit Raspberry Pi
# OS or Debian 12) on a Debian 12 amd64 machine, with Debian's cross compiler
# and the target's libraries installed beside the machine's own (multiarch:
# dpkg --add-architecture arm64; scripts/package.sh arm64 installs them).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Programs built here and run during the build (the sound synthesizer, test
# discovery) and by ctest run under user-mode emulation.
find_program(STEPPER_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${STEPPER_QEMU_AARCH64})

# pkg-config reads the target's .pc files only, never the machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# The Debian package is named for the target, not for the machine that builds it.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
