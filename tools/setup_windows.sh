#!/usr/bin/env bash
# Prepares the Windows build: installs the mingw-w64 cross compiler, Wine and NSIS, and builds
# the libraries the game needs as Windows DLLs from Debian's own sources: zlib, libpng,
# libdeflate, FreeType, SDL2, SDL2_image, SDL2_ttf, libogg, libvorbis, libcurl (over Windows'
# own TLS, Schannel) and GoogleTest for the cross-built test suite.
#
# The libraries go to a cache folder outside the repository, one folder per set of versions,
# and are built only once; a later run (or another checkout) reuses them. Its only output on
# stdout is that folder (progress goes to stderr), so
#   prefix=$(tools/setup_windows.sh)
# gives the folder to build against (DLLs in bin/, import libraries in lib/, headers in include/).
#
#   SKYREND_WINDOWS_CACHE   the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/skyrend-windows)
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
TOOLCHAIN="$HERE/windows/mingw-w64-x86_64.cmake"
TRIPLE=x86_64-w64-mingw32

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 wine
  nsis zip unzip
  cmake ninja-build pkg-config dpkg-dev make
  nlohmann-json3-dev googletest python3 file
)
"$HERE/install_packages.sh" "${PACKAGES[@]}" >&2

"$HERE/add_debian_sources.sh" setup_windows

source_version() { apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'; }
GCC_V="$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"
ZLIB_V="$(source_version zlib)"
PNG_V="$(source_version libpng1.6)"
DEFLATE_V="$(source_version libdeflate)"
FT_V="$(source_version freetype)"
SDL_V="$(source_version libsdl2)"
IMG_V="$(source_version libsdl2-image)"
TTF_V="$(source_version libsdl2-ttf)"
OGG_V="$(source_version libogg)"
VORBIS_V="$(source_version libvorbis)"
CURL_V="$(source_version curl)"
HTTPLIB_V="$(source_version cpp-httplib)"
GTEST_V="$(dpkg-query -W -f='${Version}' googletest)"
JSON_V="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
for v in "$ZLIB_V" "$PNG_V" "$DEFLATE_V" "$FT_V" "$SDL_V" "$IMG_V" "$TTF_V" "$OGG_V" "$VORBIS_V" "$CURL_V" "$HTTPLIB_V"; do
  [ -n "$v" ] || { echo "setup_windows: apt-get source cannot see a library's sources" >&2; exit 1; }
done

# The build recipe below is part of the key: a change to it builds a fresh folder.
# By content only: the same recipe in another checkout (another path) reuses the same build.
RECIPE="$(cat "$0" "$TOOLCHAIN" | sha256sum | cut -c1-12)"
CACHE="${SKYREND_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/skyrend-windows}"
KEY="gcc$GCC_V-z$ZLIB_V-png$PNG_V-deflate$DEFLATE_V-ft$FT_V-sdl$SDL_V-img$IMG_V-ttf$TTF_V-ogg$OGG_V-vorbis$VORBIS_V-curl$CURL_V-httplib$HTTPLIB_V-gtest$GTEST_V-json$JSON_V-r$RECIPE"
FULL_KEY="$KEY"
# One short folder name per set: the SDL version to read, a digest of the whole set to tell apart.
KEY="sdl${SDL_V%%+*}-$(printf '%s' "$KEY" | sha256sum | cut -c1-16)"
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

echo "Building the Windows build's libraries into $ROOT (once)" >&2
printf '%s\n' "$FULL_KEY" >"$CACHE/$KEY.versions"
# A run that stopped half-way goes on from the last library it finished.
mkdir -p "$ROOT/src" "$ROOT/build" "$PREFIX/bin" "$PREFIX/lib" "$PREFIX/include" "$PREFIX/licenses"
JOBS="${JOBS:-$(( $(nproc) < 5 ? $(nproc) : 5 ))}"
# Wine is never started while the libraries configure: a try_run would need it.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Fetches and unpacks a Debian source package of the given version into src/; prints its folder.
fetch_source() {
  local package="$1" version="${2#*:}"
  local dir="$ROOT/src/$package-${version%-*}"
  dir="${dir%.dfsg}"
  if [ ! -d "$dir" ]; then
    (cd "$ROOT/src" && apt-get source "$package=$2" >"$ROOT/src/$package.log" 2>&1) ||
      { tail -n 20 "$ROOT/src/$package.log" >&2; exit 1; }
  fi
  [ -d "$dir" ] || dir="$(find "$ROOT/src" -maxdepth 1 -type d -name "$package-${version%%[-+~]*}*" | head -n 1)"
  [ -d "$dir" ] || { echo "setup_windows: $package did not unpack into $ROOT/src" >&2; exit 1; }
  echo "$dir"
}

# Keeps a library's licence texts for the packages (packaging/windows lists them).
keep_licence() {
  local name="$1" src="$2"; shift 2
  mkdir -p "$PREFIX/licenses/$name"
  local file
  for file in "$@"; do cp "$src/$file" "$PREFIX/licenses/$name/"; done
  cp "$src/debian/copyright" "$PREFIX/licenses/$name/debian-copyright"
}

# Configures, builds and installs one CMake project as Windows DLLs into the prefix.
build_cmake() {
  local src="$1"; shift
  local build="$ROOT/build/$(basename "$src")"
  [ -f "$build.done" ] && return 0
  echo "  $(basename "$src")" >&2
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DSKYREND_WINDOWS_PREFIX="$PREFIX" -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=ON "$@" >"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  touch "$build.done"
}

ZLIB_SRC="$(fetch_source zlib "$ZLIB_V")"
# Debian's zlib sources leave out win32/ (and with it the DLL's version resource zlib's CMake
# compiles); a plain one stands in for it.
mkdir -p "$ZLIB_SRC/win32"
[ -f "$ZLIB_SRC/win32/zlib1.rc" ] || cat >"$ZLIB_SRC/win32/zlib1.rc" <<RC
1 VERSIONINFO
FILEVERSION 1,2,13,0
PRODUCTVERSION 1,2,13,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "zlib data compression library"
      VALUE "FileVersion", "${ZLIB_V#*:}"
      VALUE "InternalName", "zlib1.dll"
      VALUE "ProductName", "zlib"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252
  END
END
RC
build_cmake "$ZLIB_SRC"
# zlib's own CMake names the import library libzlib.dll.a; the usual name is what others look for.
cp -f "$PREFIX/lib/libzlib.dll.a" "$PREFIX/lib/libz.dll.a"
keep_licence zlib "$ZLIB_SRC" README

PNG_SRC="$(fetch_source libpng1.6 "$PNG_V")"
build_cmake "$PNG_SRC" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$PREFIX/lib/libz.dll.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
keep_licence libpng "$PNG_SRC" LICENSE

# libdeflate 1.14 builds with its own Makefile, which knows mingw by the compiler's name.
DEFLATE_SRC="$(fetch_source libdeflate "$DEFLATE_V")"
if [ ! -f "$ROOT/build/libdeflate.done" ]; then
  echo "  $(basename "$DEFLATE_SRC")" >&2
  rm -rf "$ROOT/build/libdeflate" && cp -r "$DEFLATE_SRC" "$ROOT/build/libdeflate"
  make -C "$ROOT/build/libdeflate" -j "$JOBS" CC="$TRIPLE-gcc-posix" AR="$TRIPLE-ar" libdeflate.dll \
    >"$ROOT/build/libdeflate.log" 2>&1 || { tail -n 30 "$ROOT/build/libdeflate.log" >&2; exit 1; }
  cp "$ROOT/build/libdeflate/libdeflate.dll" "$PREFIX/bin/"
  cp "$ROOT/build/libdeflate/libdeflate.lib" "$PREFIX/lib/libdeflate.dll.a"
  cp "$DEFLATE_SRC/libdeflate.h" "$PREFIX/include/"
  mkdir -p "$PREFIX/lib/pkgconfig"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: libdeflate\nDescription: DEFLATE, zlib and gzip (de)compression\nVersion: %s\nLibs: -L${libdir} -ldeflate\nCflags: -I${includedir}\n' \
    "$PREFIX" "${DEFLATE_V%-*}" >"$PREFIX/lib/pkgconfig/libdeflate.pc"
  touch "$ROOT/build/libdeflate.done"
fi
keep_licence libdeflate "$DEFLATE_SRC" COPYING

FT_SRC="$(fetch_source freetype "$FT_V")"
build_cmake "$FT_SRC" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
keep_licence freetype "$FT_SRC" LICENSE.TXT docs/FTL.TXT

SDL_SRC="$(fetch_source libsdl2 "$SDL_V")"
build_cmake "$SDL_SRC" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
keep_licence SDL2 "$SDL_SRC" LICENSE.txt

IMG_SRC="$(fetch_source libsdl2-image "$IMG_V")"
build_cmake "$IMG_SRC" \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_XCF=OFF
keep_licence SDL2_image "$IMG_SRC" LICENSE.txt

TTF_SRC="$(fetch_source libsdl2-ttf "$TTF_V")"
build_cmake "$TTF_SRC" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
keep_licence SDL2_ttf "$TTF_SRC" LICENSE.txt

OGG_SRC="$(fetch_source libogg "$OGG_V")"
# Its export list names the DLL "ogg", while CMake makes libogg.dll: the name comes from the build.
sed -i '/^LIBRARY\b/d' "$OGG_SRC/win32/ogg.def"
build_cmake "$OGG_SRC" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
keep_licence libogg "$OGG_SRC" COPYING

VORBIS_SRC="$(fetch_source libvorbis "$VORBIS_V")"
# Its export lists open with a bare LIBRARY line, which Microsoft's linker takes and GNU ld does not.
sed -i '/^LIBRARY[[:space:]]*$/d' "$VORBIS_SRC"/win32/*.def
build_cmake "$VORBIS_SRC" -DOGG_ROOT="$PREFIX"
keep_licence libvorbis "$VORBIS_SRC" COPYING

# libcurl over Schannel (Windows' TLS and certificate store): no OpenSSL, no other protocol
# library; HTTP and HTTPS are all the game asks of it.
CURL_SRC="$(fetch_source curl "$CURL_V")"
build_cmake "$CURL_SRC" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_GSSAPI=OFF -DUSE_WIN32_IDN=OFF \
  -DCURL_ZLIB=ON -DZLIB_LIBRARY="$PREFIX/lib/libz.dll.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON -DHTTP_ONLY=ON
keep_licence curl "$CURL_SRC" COPYING

# GoogleTest from Debian's googletest package (its sources), for the cross-built tests.
build_cmake /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF

# nlohmann-json is headers only: the same files, where the cross build looks for them.
mkdir -p "$PREFIX/share/cmake"
cp -r /usr/include/nlohmann "$PREFIX/include/"
cp -r /usr/share/cmake/nlohmann_json "$PREFIX/share/cmake/"
# cpp-httplib (the tests' loopback servers): Debian's package builds it as a library, whose header
# is declarations only; its sources' own httplib.h is the whole of it, headers only.
HTTPLIB_SRC="$(fetch_source cpp-httplib "$HTTPLIB_V")"
cp "$HTTPLIB_SRC/httplib.h" "$PREFIX/include/"

# The compiler's own run-time DLL (threads); the C++ run time is linked into the programs.
cp "/usr/$TRIPLE/lib/libwinpthread-1.dll" "$PREFIX/bin/"
mkdir -p "$PREFIX/licenses/mingw-w64"
cp /usr/share/doc/mingw-w64-common/copyright "$PREFIX/licenses/mingw-w64/debian-copyright" 2>/dev/null ||
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$PREFIX/licenses/mingw-w64/debian-copyright"

touch "$ROOT/complete"
echo "$PREFIX"
