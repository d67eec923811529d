# The Debian packages each job needs, in the form scripts/install-missing.sh
# takes ([CHECK=]PACKAGE: a command or path that shows the package is
# there). The one list: .ci/run, scripts/prepare.sh, scripts/demo.sh and
# scripts/wine-test.sh source it.

# Building the programs: the compiler, c-ares for host names and, for the
# import of workbooks, expat and zlib (Snap7 and minizip come through npm).
BUILD_PACKAGES=(cmake g++ make npm patch /usr/include/ares.h=libc-ares-dev /usr/include/expat.h=libexpat1-dev
  /usr/include/zlib.h=zlib1g-dev)

# Building and running the tests: GoogleTest, peak memory (/usr/bin/time),
# the manual pages (groff), XML checks (xmllint) and a real Icinga 2.
TEST_PACKAGES=(/usr/include/gtest/gtest.h=libgtest-dev /usr/bin/time=time groff=groff-base xmllint=libxml2-utils
  /usr/sbin/icinga2=icinga2-bin)

# The Windows build and its tests under Wine.
WINE_PACKAGES=(x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix wine /usr/lib/wine/wine64=wine64
  /usr/sbin/ip=iproute2 /usr/x86_64-w64-mingw32/include/zlib.h=libz-mingw-w64-dev)

