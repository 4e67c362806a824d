#!/usr/bin/env bash
# Installs everything the builds, the tests and the simulated session need.
# Runs as root; safe to run again; quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(
  g++ make cmake ninja-build pkg-config dpkg-dev file
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
  wine64 xvfb xauth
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

# Dear ImGui 1.92.x from the unstable suite's source package, unpacked outside
# the tracked tree.
deps="$root/.deps"
imgui="$deps/imgui"
if ! grep -qs '#define IMGUI_VERSION *"1\.92' "$imgui/imgui.h"; then
  echo "setup: fetching Dear ImGui source"
  list=/etc/apt/sources.list.d/tarnwick-unstable-src.sources
  if [ ! -f "$list" ]; then
    uri=$(grep -h -m1 -E '^URIs:.*debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)
    [ -n "$uri" ] || uri=$(grep -h -m1 -E '^deb .*debian/? ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' || true)
    [ -n "$uri" ] || { echo "setup: no Debian source address found" >&2; exit 1; }
    printf 'Types: deb-src\nURIs: %s\nSuites: unstable\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" > "$list"
  fi
  apt-get update -q >/dev/null
  version=$(apt-cache showsrc imgui | awk '/^Version: 1\.92/ {print $2}' | sort -V | tail -n1)
  [ -n "$version" ] || { echo "setup: no imgui 1.92.x source package found" >&2; exit 1; }
  rm -rf "$deps/imgui-src" "$imgui"
  mkdir -p "$deps/imgui-src"
  id -u _apt >/dev/null 2>&1 && chown _apt "$deps/imgui-src"
  (cd "$deps/imgui-src" && apt-get source -q --download-only "imgui=$version" >/dev/null \
     && dpkg-source -q --no-check -x ./*.dsc unpacked >/dev/null)
  mv "$deps/imgui-src/unpacked" "$imgui"
  rm -rf "$deps/imgui-src"
fi
