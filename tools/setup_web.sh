#!/usr/bin/env bash
# Prepares the browser build: installs emscripten, Chromium and the Node.js test driver, and builds
# the libraries the game needs (SDL2, SDL2_image, SDL2_ttf with FreeType, stb_vorbis) as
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
  libstb-dev nlohmann-json3-dev
)
"$HERE/install_packages.sh" "${PACKAGES[@]}" >&2

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# apt-get source needs deb-src lines for Debian's own archive; add them in a file of their own.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding Debian's source archive to apt (/etc/apt/sources.list.d/skyrend-deb-src.sources)" >&2
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  $SUDO tee /etc/apt/sources.list.d/skyrend-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update >&2
fi

source_version() { apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'; }
EMCC_VERSION="$(dpkg-query -W -f='${Version}' emscripten)"
SDL_V="$(source_version libsdl2)"
IMG_V="$(source_version libsdl2-image)"
TTF_V="$(source_version libsdl2-ttf)"
FT_V="$(source_version freetype)"
STB_V="$(dpkg-query -W -f='${Version}' libstb-dev)"
JSON_V="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
for v in "$SDL_V" "$IMG_V" "$TTF_V" "$FT_V"; do
  [ -n "$v" ] || { echo "setup_web: apt-get source cannot see a library's sources" >&2; exit 1; }
done

CACHE="${SKYREND_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/skyrend-web}"
KEY="em$EMCC_VERSION-sdl$SDL_V-img$IMG_V-ttf$TTF_V-ft$FT_V-stb$STB_V-json$JSON_V-pw$PLAYWRIGHT_VERSION"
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
rm -rf "$ROOT"
mkdir -p "$ROOT/src" "$PREFIX"
export NODE_PATH=/usr/share/nodejs EM_CACHE_QUIET=1
JOBS="${JOBS:-$(( $(nproc) < 5 ? $(nproc) : 5 ))}"

# Fetches and unpacks a Debian source package of the given version into src/; prints its folder.
fetch_source() {
  local package="$1" version="${2#*:}"
  local dir="$ROOT/src/$package-${version%-*}"
  (cd "$ROOT/src" && apt-get source "$package=$2" >"$ROOT/src/$package.log" 2>&1) ||
    { tail -n 20 "$ROOT/src/$package.log" >&2; exit 1; }
  [ -d "$dir" ] || { echo "setup_web: $package did not unpack into $dir" >&2; exit 1; }
  echo "$dir"
}

# Configures, builds and installs one CMake project as static WebAssembly into the prefix.
build_cmake() {
  local src="$1"; shift
  local build="$ROOT/build/$(basename "$src")"
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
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

# stb_vorbis: Debian ships it as a header that also holds its implementation.
mkdir -p "$PREFIX/include/stb" "$PREFIX/lib/pkgconfig"
cp /usr/include/stb/stb_vorbis.h "$PREFIX/include/stb/"
printf '#include <stb/stb_vorbis.h>\n' >"$ROOT/build/stb_vorbis.c"
emcc -O2 -I"$PREFIX/include" -c "$ROOT/build/stb_vorbis.c" -o "$ROOT/build/stb_vorbis.o"
emar rcs "$PREFIX/lib/libstb.a" "$ROOT/build/stb_vorbis.o"
cat >"$PREFIX/lib/pkgconfig/stb.pc" <<EOF
prefix=$PREFIX
Name: stb
Description: stb_vorbis built for WebAssembly
Version: $STB_V
Cflags: -I\${prefix}/include/stb -I\${prefix}/include
Libs: -L\${prefix}/lib -lstb
EOF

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
