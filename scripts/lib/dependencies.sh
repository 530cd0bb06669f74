# The libraries that are linked in, built once for each preset and kept in the user's cache folder.

# A changed recipe gets a folder of its own, so checkouts of different ages can share the cache. The toolchain
# files are part of it: each chooses its preset's build type, which the libraries share with the project.
recipe=$(cat "${BASH_SOURCE[0]}" "$root"/cmake/dependencies/CMakeLists.txt "$root"/cmake/CodeGeneration.cmake "$root"/cmake/toolchains/* | sha256sum)
dependency_cache=$cache/dependencies-${recipe:0:12}

fetch_sources() {
    local name
    debian_archives | sed 's/^/deb-src /' | use_private_sources
    for name in openssl zlib minizip tinyxml; do
        unpack_source_package "$name" "result/$name"
    done
}

# build_libcrypto PRESET FLAGS...
build_libcrypto() {
    local target
    case $1 in
    x86) target=(mingw no-asm --cross-compile-prefix=i686-w64-mingw32-) ;;
    x64) target=(mingw64 --cross-compile-prefix=x86_64-w64-mingw32-) ;;
    esac
    # The library lives in the host's process: it reads no configuration file, loads no module and
    # does not pin the DLL in memory.
    (
        mkdir openssl
        cd openssl
        CC=gcc-posix perl "$dependency_cache/sources/openssl/Configure" "${target[@]}" \
            no-shared no-tests no-module no-engine no-dso no-autoload-config no-pinshared no-ui-console \
            no-sock no-ec no-dh no-dsa no-cms no-cmp no-ct no-ocsp no-ts no-srp "${@:2}"
        make -j"$(nproc)" build_generated
        make -j"$(nproc)" libcrypto.a
    )
    mkdir -p result/lib result/include/openssl
    cp openssl/libcrypto.a result/lib/
    cp "$dependency_cache"/sources/openssl/include/openssl/*.h openssl/include/openssl/*.h result/include/openssl/
}

build_dependencies() {
    local preset=$1 flags
    cmake -S "$root/cmake/dependencies" -B small -G Ninja --toolchain "$root/cmake/toolchains/$preset.cmake" \
        -DCMAKE_INSTALL_PREFIX="$PWD/result" -DSOURCES="$dependency_cache/sources"
    # The code-generation flags that the project gives every program, libcrypto included.
    read -ra flags <small/code-flags || true
    [[ $preset == native ]] || build_libcrypto "$preset" "${flags[@]}"
    cmake --build small --target install
}

# prepare_dependencies PRESET [FOLDER]: afterwards FOLDER/dependencies, build/PRESET/dependencies unless
# told otherwise, holds include/ and lib/.
prepare_dependencies() {
    local preset=$1 folder=${2:-$root/build/$1}
    cached "$dependency_cache/sources" "Downloading Debian's sources of OpenSSL, zlib, minizip and TinyXML" fetch_sources
    cached "$dependency_cache/$preset" \
        "Building the libraries for $preset, once ($(paste -sd, "$dependency_cache/sources/versions" | sed 's/,/, /g'))" \
        build_dependencies "$preset"
    mkdir -p "$folder"
    ln -sfn "$dependency_cache/$preset" "$folder/dependencies"
}
