# Cross build for arm64 Linux with Debian's cross compiler and the arm64 libraries of multiarch
# (/usr/lib/aarch64-linux-gnu, `scripts/install-deps --arm64`). The programs it makes run on this
# machine under qemu-user: ctest runs the tests through CMAKE_CROSSCOMPILING_EMULATOR, and the
# tests run the player and the time service through it too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")

# Programs (javac, openssl) are the host's; libraries and headers are looked up in the usual
# places, where multiarch keeps the arm64 ones apart by their architecture's folder.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The arm64 JDK gives the bridge its libjvm; javac stays the host's, bytecode being the same.
set(WHIRLIGO_TARGET_JAVA_HOME /usr/lib/jvm/java-17-openjdk-arm64 CACHE PATH "The JDK whose libjvm the arm64 build links")

# The static qemu ignores LD_PRELOAD itself and hands it to the arm64 program, as the saving
# tests need for their fault shim. No -L (QEMU_LD_PREFIX): the programs then run on multiarch's
# arm64 loader and libc (libc6:arm64). The cross toolchain's older loader in /usr/aarch64-linux-gnu
# would load multiarch's libc all the same, through the host's ld.so.cache, and that mismatched
# pair hangs the first thread a program starts.
find_program(WHIRLIGO_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WHIRLIGO_QEMU})
