#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Only what is missing is installed, so a second run costs a dpkg query and nothing more.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libpng-dev libjpeg-dev libmpg123-dev libasound2-dev
  libcurl4-openssl-dev libnghttp2-dev zlib1g-dev libsqlite3-dev rapidjson-dev libsimdjson-dev libcpp-httplib-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-liberation2
  xvfb xauth xdg-utils
  python3 python3-pil sox libsox-fmt-mp3 lame
  openjdk-17-jdk-headless
  clang libclang-rt-14-dev nginx-light
  emscripten chromium dpkg-dev tcl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
