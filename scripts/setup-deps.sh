#!/bin/sh
# Installs the Debian packages the build, the tests and the content generators need, only those
# missing (the autopilot plans with OMPL; the music generator encodes with oggenc; the
# autopilot's plots are drawn with matplotlib; the flags come from iso-flags-png-320x240).
set -eu

PACKAGES="cmake ninja-build g++ clang pkg-config python3 \
  libgtest-dev libgmock-dev libbenchmark-dev \
  nlohmann-json3-dev libglm-dev libsdl2-dev libsdl2-mixer-dev \
  libbullet-dev libepoxy-dev libwebp-dev libpng-dev libjpeg62-turbo-dev libstb-dev libharfbuzz-dev libfontconfig-dev libfreetype-dev libthai0 \
  libcurl4-openssl-dev libclang-rt-14-dev valgrind libompl-dev \
  vorbis-tools python3-matplotlib iso-flags-png-320x240 \
  fonts-noto-core fonts-noto-cjk fonts-dejavu-core xvfb xauth python3-pil"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
