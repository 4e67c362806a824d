#!/usr/bin/env bash
# Installs everything the builds, the tests and the simulated session need.
# Runs as root; safe to run again; quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(
  g++ make cmake ninja-build pkg-config dpkg-dev file lld
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
  wine64 xvfb xauth libgl1-mesa-dri
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev rapidjson-dev
  clang libclang-rt-14-dev
  libstb-dev fonts-roboto-unhinted
  libcurl4-openssl-dev libssl-dev libunicorn-dev
  libinih-dev
  python3 openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

# Sources from the unstable suite's source packages, unpacked outside the
# tracked tree: Dear ImGui 1.92.x, and Google Benchmark for the benchmarks
# that run under wine64.
deps="$root/.deps"
source_list_ready=
# fetch_source <package> <version pattern> <folder>
fetch_source() {
  local package=$1 pattern=$2 folder=$3
  echo "setup: fetching the source of $package"
  if [ -z "$source_list_ready" ]; then
    local list=/etc/apt/sources.list.d/tarnwick-unstable-src.sources
    if [ ! -f "$list" ]; then
      local uri
      uri=$(grep -h -m1 -E '^URIs:.*debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)
      [ -n "$uri" ] || uri=$(grep -h -m1 -E '^deb .*debian/? ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' || true)
      [ -n "$uri" ] || { echo "setup: no Debian source address found" >&2; exit 1; }
      printf 'Types: deb-src\nURIs: %s\nSuites: unstable\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" > "$list"
    fi
    apt-get update -q >/dev/null
    source_list_ready=1
  fi
  local version
  version=$(apt-cache showsrc "$package" | awk -v p="^$pattern" '/^Version: / && $2 ~ p {print $2}' | sort -V | tail -n1)
  [ -n "$version" ] || { echo "setup: no $package source package found" >&2; exit 1; }
  rm -rf "$deps/$package-src" "$folder"
  mkdir -p "$deps/$package-src"
  id -u _apt >/dev/null 2>&1 && chown _apt "$deps/$package-src"
  (cd "$deps/$package-src" && apt-get source -q --download-only "$package=$version" >/dev/null \
     && dpkg-source -q --no-check -x ./*.dsc unpacked >/dev/null)
  mv "$deps/$package-src/unpacked" "$folder"
  rm -rf "$deps/$package-src"
}

if ! grep -qs '#define IMGUI_VERSION *"1\.92' "$deps/imgui/imgui.h"; then
  fetch_source imgui '1[.]92' "$deps/imgui"
fi
if [ ! -f "$deps/benchmark/CMakeLists.txt" ]; then
  fetch_source benchmark '1[.]' "$deps/benchmark"
fi
