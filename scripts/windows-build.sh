#!/usr/bin/env bash
# Cross-builds shibei-cli.exe for 64-bit Windows on Debian 12, and with --test its tests, which
# then run under Wine.
#
#   scripts/windows-build.sh [--test NATIVE_BUILD]
#
# BUILD_WINDOWS (default build-windows) is the build folder. Its deps/ keeps what the build takes
# from Debian's sources: libcurl (Schannel, static, with MinGW's zlib), cpp-httplib's header and
# GoogleTest for the tests, Boost.Regex's headers; each is made once per build folder and kept.
# NATIVE_BUILD is a Linux build folder whose shibei-cli and shibei-sample-site the end-to-end
# tests compare the Windows program with (make test passes its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS:-$root/build-windows}
jobs=${JOBS:-$(nproc)}
tests=OFF
native=""
if [ "${1:-}" = "--test" ]; then
    tests=ON
    native=$(cd "${2:?usage: scripts/windows-build.sh [--test NATIVE_BUILD]}" && pwd)
fi

"$root/scripts/install-deps.sh" windows

mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/deps
prefix=$deps/prefix
triplet=x86_64-w64-mingw32
mkdir -p "$prefix/include" "$prefix/lib"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Debian's source packages, through a list of deb-src lines of its own made from the machine's
# own apt sources: the system's apt configuration stays as it is.
apt_options=()
prepare_sources() {
    [ ${#apt_options[@]} -gt 0 ] && return
    local apt=$deps/apt
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -e 's/^Types:.*/Types: deb-src/' "$file" >"$apt/sources.list.d/$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$apt/sources.list"
    done
    apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list"
        -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1")
    apt-get -qq "${apt_options[@]}" update
}

# Unpacks the source package $1 into $deps/src/$1 (once).
source_of() {
    local name=$1 folder=$deps/src/$1
    if [ ! -f "$folder/.unpacked" ]; then
        prepare_sources
        rm -rf "$folder" && mkdir -p "$folder"
        (cd "$folder" && apt-get -qq "${apt_options[@]}" source "$name" >/dev/null)
        touch "$folder/.unpacked"
    fi
    find "$folder" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1
}

# libcurl: the Schannel TLS of Windows and its certificate store, so no OpenSSL and no CA file;
# static, with MinGW's static zlib; nothing else that would need a DLL of its own.
if [ ! -f "$deps/curl.done" ]; then
    echo "windows-build: libcurl from Debian's source package (a few minutes, once)"
    curl_src=$(source_of curl)
    rm -rf "$deps/curl-build" && mkdir -p "$deps/curl-build"
    (
        cd "$deps/curl-build"
        "$curl_src/configure" --host=$triplet --prefix="$prefix" \
            --disable-shared --enable-static --with-schannel --without-openssl \
            --with-zlib=/usr/$triplet --without-brotli --without-zstd --without-libpsl \
            --without-libidn2 --without-nghttp2 --without-nghttp3 --without-ngtcp2 \
            --without-librtmp --without-libssh2 --without-libgsasl --disable-ldap \
            --disable-ldaps --disable-manual --disable-docs --enable-ipv6 \
            >configure.log 2>&1 || { tail -n 40 configure.log; exit 1; }
        make -j "$jobs" -C lib >make.log 2>&1 || { tail -n 40 make.log; exit 1; }
        make -C lib install >>make.log 2>&1
        make -C include install >>make.log 2>&1
    )
    touch "$deps/curl.done"
fi

# Boost.Regex is header-only from 1.76 on: Debian 12's 1.81 headers, unpacked (its -dev package
# conflicts with the installed 1.74 one, and the Windows build needs nothing else of it).
if [ ! -f "$deps/boost.done" ]; then
    echo "windows-build: Boost.Regex headers"
    rm -rf "$deps/boost" && mkdir -p "$deps/boost"
    (cd "$deps/boost" && apt-get -qq -o "APT::Sandbox::User=$(id -un)" download libboost1.81-dev &&
        dpkg-deb -x libboost1.81-dev_*.deb unpacked)
    rm -rf "$prefix/include/boost"
    cp -a "$deps/boost/unpacked/usr/include/boost" "$prefix/include/boost"
    rm -rf "$deps/boost/unpacked"
    touch "$deps/boost.done"
fi

if [ "$tests" = ON ]; then
    # Debian's own header is the declarations half; the whole header is in the source package.
    if [ ! -f "$deps/httplib.done" ]; then
        httplib_src=$(source_of cpp-httplib)
        cp "$httplib_src/httplib.h" "$prefix/include/httplib.h"
        touch "$deps/httplib.done"
    fi
    if [ ! -f "$deps/gtest.done" ]; then
        echo "windows-build: GoogleTest"
        cmake -S /usr/src/googletest -B "$deps/gtest-build" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF \
            >/dev/null
        cmake --build "$deps/gtest-build" -j "$jobs" >/dev/null
        cmake --install "$deps/gtest-build" >/dev/null
        touch "$deps/gtest.done"
    fi
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DSHIBEI_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DSHIBEI_BUILD_UI=OFF \
    -DSHIBEI_BUILD_TESTS=$tests -DSHIBEI_NATIVE_BUILD="$native" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
echo "windows-build: $build/shibei-cli.exe"

if [ "$tests" = ON ]; then
    cd "$build"
    status=0
    ctest --output-on-failure -j "$jobs" || status=$?
    # The Wine server that the tests shared (cmake/wine-run.sh keeps it) ends once all are
    # through; a test of ctest's own for it could be started while others still run.
    WINEPREFIX="$build/wine" wineserver -k 2>/dev/null || true
    exit "$status"
fi
