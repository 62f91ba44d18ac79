# Cross build for 64-bit ARM Linux from another Debian machine (the tests-arm64 preset): Debian's
# cross compiler (crossbuild-essential-arm64), the arm64 libraries and headers that
# scripts/arm64-root unpacks into MIRDOVA_ARM64_ROOT, and qemu-aarch64 to run what the build
# itself runs (the picture generators, the tests' discovery) and the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC notes on every std::pair of long doubles passed by value that its ABI changed in GCC 10.1:
# nothing of ours or of the libraries here was built by an older one.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

if(NOT MIRDOVA_ARM64_ROOT)
  set(MIRDOVA_ARM64_ROOT "${CMAKE_BINARY_DIR}/root")
endif()
set(MIRDOVA_ARM64_ROOT "${MIRDOVA_ARM64_ROOT}" CACHE PATH "The arm64 libraries (scripts/arm64-root)")
if(NOT EXISTS "${MIRDOVA_ARM64_ROOT}/usr/include")
  message(FATAL_ERROR "no arm64 libraries in ${MIRDOVA_ARM64_ROOT}: run scripts/arm64-root first")
endif()
# The compiler checks' projects (try_compile) see it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIRDOVA_ARM64_ROOT)
set(CMAKE_SYSROOT "${MIRDOVA_ARM64_ROOT}")
set(CMAKE_FIND_ROOT_PATH "${MIRDOVA_ARM64_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config of this machine, reading the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR}
    "${MIRDOVA_ARM64_ROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${MIRDOVA_ARM64_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${MIRDOVA_ARM64_ROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# The loader and libraries of the arm64 folder for every program the emulator runs.
find_program(MIRDOVA_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${MIRDOVA_QEMU_AARCH64};-L;${MIRDOVA_ARM64_ROOT}")
