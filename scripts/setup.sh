#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Quick when everything is already there: apt is only touched for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  rapidjson-dev libboost-dev libtsl-hopscotch-map-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libcsv-dev
  libcpp-httplib-dev chromium chromium-driver python3-selenium wrk
  clang llvm libclang-rt-dev
  g++-mingw-w64-x86-64-posix wine64 binutils-mingw-w64-x86-64
  python3 python3-pycryptodome python3-pytest python3-numpy python3-pandas python3-distributed time curl valgrind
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

# Debian builds these for Linux only: the Windows cross build compiles them from their Debian source,
# unpacked here once (through a deb-src entry beside the system's own, added when there is none).
windows_sources=(cpp-httplib libcsv)
source_root=/usr/local/src/quorvane-windows
needed=()
for p in "${windows_sources[@]}"; do
  [ -d "$source_root/$p" ] || needed+=("$p")
done
if [ ${#needed[@]} -gt 0 ]; then
  echo "setup: unpacking the Debian source of ${needed[*]} into $source_root"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list
    fi | $sudo tee /etc/apt/sources.list.d/quorvane-deb-src.sources >/dev/null
    $sudo apt-get update -qq
  fi
  unpacked=$(mktemp -d)
  for p in "${needed[@]}"; do
    (cd "$unpacked" && apt-get source -qq "$p" >/dev/null 2>&1) || { echo "setup: apt-get source $p failed" >&2; exit 1; }
    $sudo mkdir -p "$source_root"
    $sudo mv "$unpacked/$p"-*/ "$source_root/$p"
  done
  rm -rf "$unpacked"
fi
