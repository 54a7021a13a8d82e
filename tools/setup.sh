#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the game need.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libdeflate-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  libvorbis-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  libsqlite3-dev
  libpq-dev
  libboost-dev
  nginx-light
  postgresql
  clang-14 libclang-rt-14-dev
  xvfb openbox xdotool x11-utils imagemagick openssl
  dpkg-dev file
)

exec "$(dirname "$0")/install_packages.sh" "${PACKAGES[@]}"
