#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what the builds and tests need on a Debian machine, as root:
# only what is missing.
set -euo pipefail

# clang-14 gives clang-cl, lld-14 lld-link and llvm-14 llvm-dlltool, for
# zemlink.lib and the link test of Microsoft's kind; pkg-config, binutils
# (and the mingw ones, for the Windows binaries' headers), unzip, lintian
# and man-db are for the package tests; file and dpkg-dev (dpkg-shlibdeps)
# for CPack, which strips the binaries of the .deb packages and finds their
# dependencies.
packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
          clang-14 lld-14 llvm-14 libclang-rt-14-dev g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine wine32 wine64 zip unzip pkg-config binutils binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
          file dpkg-dev lintian man-db)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [[ " ${missing[*]} " == *" wine32 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
