#!/usr/bin/env bash
# Installs the Debian packages the project builds against, when any is missing.
# Runs apt-get directly as root and through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev
  libmagick++-6.q16-dev libvorbis-dev libogg-dev libsqlite3-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev libfreetype-dev fonts-dejavu-core libx11-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils imagemagick gdb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
