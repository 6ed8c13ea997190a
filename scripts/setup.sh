#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Quick when everything is already there: apt is only touched for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  rapidjson-dev libboost-dev libtsl-hopscotch-map-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libcpp-httplib-dev chromium chromium-driver python3-selenium wrk
  clang llvm libclang-rt-dev
  g++-mingw-w64-x86-64-posix wine64 binutils-mingw-w64-x86-64
  python3 python3-pycryptodome time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
