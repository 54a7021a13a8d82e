#!/usr/bin/env bash
# Prepares the browser build: installs emscripten, Chromium and the Node.js test driver, and builds
# the libraries the game needs (SDL2, SDL2_image, SDL2_ttf with FreeType, libvorbisfile) as
# WebAssembly from Debian's own sources. Emscripten's ports download from the internet, so they
# are never used.
#
# The libraries go to a cache folder outside the repository, one folder per set of versions,
# and are built only once; a later run (or another checkout) reuses them. Its only output on
# stdout is that folder (progress goes to stderr), so
#   prefix=$(tools/setup_web.sh)
# gives the folder to build against; the Node.js test driver sits beside it in ../node.
#
#   SKYREND_WEB_CACHE   the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/skyrend-web)
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
PLAYWRIGHT_VERSION=1.64.1

PACKAGES=(
  emscripten node-acorn
  chromium
  dpkg-dev
  nlohmann-json3-dev
)
"$HERE/install_packages.sh" "${PACKAGES[@]}" >&2

"$HERE/add_debian_sources.sh" setup_web

source_version() { apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'; }
EMCC_VERSION="$(dpkg-query -W -f='${Version}' emscripten)"
SDL_V="$(source_version libsdl2)"
IMG_V="$(source_version libsdl2-image)"
TTF_V="$(source_version libsdl2-ttf)"
FT_V="$(source_version freetype)"
OGG_V="$(source_version libogg)"
VORBIS_V="$(source_version libvorbis)"
JSON_V="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
for v in "$SDL_V" "$IMG_V" "$TTF_V" "$FT_V" "$OGG_V" "$VORBIS_V"; do
  [ -n "$v" ] || { echo "setup_web: apt-get source cannot see a library's sources" >&2; exit 1; }
done

CACHE="${SKYREND_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/skyrend-web}"
KEY="em$EMCC_VERSION-sdl$SDL_V-img$IMG_V-ttf$TTF_V-ft$FT_V-ogg$OGG_V-vorbis$VORBIS_V-json$JSON_V-pw$PLAYWRIGHT_VERSION"
KEY="${KEY//[^A-Za-z0-9._+-]/_}"
ROOT="$CACHE/$KEY"
PREFIX="$ROOT/prefix"

if [ -f "$ROOT/complete" ]; then
  echo "$PREFIX"
  exit 0
fi

# One build at a time: a second checkout started meanwhile waits and then reuses it.
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock 9
if [ -f "$ROOT/complete" ]; then
  echo "$PREFIX"
  exit 0
fi

echo "Building the browser build's libraries into $ROOT (once)" >&2
# A run that stopped half-way goes on from the last library it finished.
mkdir -p "$ROOT/src" "$ROOT/build" "$PREFIX"
export NODE_PATH=/usr/share/nodejs EM_CACHE_QUIET=1
JOBS="${JOBS:-$(( $(nproc) < 5 ? $(nproc) : 5 ))}"

# Fetches and unpacks a Debian source package of the given version into src/; prints its folder.
fetch_source() {
  local package="$1" version="${2#*:}"
  local dir="$ROOT/src/$package-${version%-*}"
  if [ ! -d "$dir" ]; then
    (cd "$ROOT/src" && apt-get source "$package=$2" >"$ROOT/src/$package.log" 2>&1) ||
      { tail -n 20 "$ROOT/src/$package.log" >&2; exit 1; }
  fi
  [ -d "$dir" ] || { echo "setup_web: $package did not unpack into $dir" >&2; exit 1; }
  echo "$dir"
}

# Configures, builds and installs one CMake project as static WebAssembly into the prefix.
build_cmake() {
  local src="$1"; shift
  local build="$ROOT/build/$(basename "$src")"
  [ -f "$build.done" ] && return 0
  rm -rf "$build"
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  touch "$build.done"
}

# Compiles C files of a source tree into one static library of the prefix (for libraries whose
# own build scripts cannot configure for WebAssembly).
build_archive() {
  local name="$1" src="$2"; shift 2
  local build="$ROOT/build/$name"
  [ -f "$build.done" ] && return 0
  rm -rf "$build" && mkdir -p "$build"
  local objects=() file
  for file in "$@"; do
    emcc -O3 -I"$PREFIX/include" -I"$src/include" -I"$src/lib" -c "$src/$file" -o "$build/$(basename "$file" .c).o" \
      2>>"$build.log" || { tail -n 30 "$build.log" >&2; exit 1; }
    objects+=("$build/$(basename "$file" .c).o")
  done
  emar rcs "$PREFIX/lib/$name.a" "${objects[@]}"
  touch "$build.done"
}

mkdir -p "$ROOT/build"
build_cmake "$(fetch_source freetype "$FT_V")" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_cmake "$(fetch_source libsdl2 "$SDL_V")" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
build_cmake "$(fetch_source libsdl2-image "$IMG_V")" \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_XCF=OFF
build_cmake "$(fetch_source libsdl2-ttf "$TTF_V")" \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2" -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a"

# libogg and libvorbis: their CMake checks for integer sizes fail under emscripten, and what
# they configure is fixed for WebAssembly anyway (the C types of a 32-bit target with stdint.h).
OGG_SRC="$(fetch_source libogg "$OGG_V")"
mkdir -p "$PREFIX/include/ogg"
cp "$OGG_SRC/include/ogg/ogg.h" "$OGG_SRC/include/ogg/os_types.h" "$PREFIX/include/ogg/"
cat >"$PREFIX/include/ogg/config_types.h" <<'TYPES'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
TYPES
build_archive libogg "$OGG_SRC" src/bitwise.c src/framing.c
VORBIS_SRC="$(fetch_source libvorbis "$VORBIS_V")"
mkdir -p "$PREFIX/include/vorbis"
cp "$VORBIS_SRC/include/vorbis/codec.h" "$VORBIS_SRC/include/vorbis/vorbisfile.h" "$PREFIX/include/vorbis/"
build_archive libvorbis "$VORBIS_SRC" lib/mdct.c lib/smallft.c lib/block.c lib/envelope.c lib/window.c lib/lsp.c \
  lib/lpc.c lib/analysis.c lib/synthesis.c lib/psy.c lib/info.c lib/floor1.c lib/floor0.c lib/res0.c \
  lib/mapping0.c lib/registry.c lib/codebook.c lib/sharedbook.c lib/lookup.c lib/bitrate.c
build_archive libvorbisfile "$VORBIS_SRC" lib/vorbisfile.c

# nlohmann-json is headers only: the same files, where the cross build looks for them.
mkdir -p "$PREFIX/share/cmake"
cp -r /usr/include/nlohmann "$PREFIX/include/"
cp -r /usr/share/cmake/nlohmann_json "$PREFIX/share/cmake/"

# The browser test's driver; it starts Debian's chromium, never a downloaded browser.
mkdir -p "$ROOT/node"
(cd "$ROOT/node" && npm init -y >/dev/null && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
  npm install --no-audit --no-fund "playwright-core@$PLAYWRIGHT_VERSION" >&2)

touch "$ROOT/complete"
echo "$PREFIX"
