# Debian's packages: installing them, and downloading them without changing the system's apt set-up.

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# install_packages NAME...: installs those that are missing.
install_packages() {
    local name missing=()
    command -v dpkg-query >/dev/null || fail "this needs Debian 12; the packages wanted are: $*"
    for name; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$name" 2>/dev/null) == installed* ]] || missing+=("$name")
    done
    ((${#missing[@]} > 0)) || return 0

    stage "Installing Debian packages: ${missing[*]}"
    ((EUID == 0)) || sudo true || fail "installing packages needs root or sudo"
    if [[ ${missing[*]} == *:i386* ]]; then
        logged "Adding the i386 architecture" as_root dpkg --add-architecture i386
    fi
    update_package_lists
    logged "Installing packages" as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends -o Acquire::Retries=3 -o DPkg::Lock::Timeout=300 "${missing[@]}"
}

# preset_packages PRESET: the packages that building and testing the preset needs, one a line.
# The 32-bit lane's gcc builds a helper of the emulator, where the kernel runs no 32-bit programs (wine.sh).
preset_packages() {
    local windows=(perl wine64 iproute2 openssl osslsigncode unzip)
    printf '%s\n' cmake ninja-build make dpkg-dev googletest librapidxml-dev
    case $1 in
    x86) printf '%s\n' "${windows[@]}" g++-mingw-w64-i686-posix wine32:i386 gcc ;;
    x64) printf '%s\n' "${windows[@]}" g++-mingw-w64-x86-64-posix ;;
    native) printf '%s\n' clang-14 libclang-rt-14-dev llvm-14 ;;
    esac
}

update_package_lists() {
    # An unreachable third-party source fails the update although Debian's own lists have arrived.
    as_root apt-get update >>"$log" 2>&1 </dev/null || true
}

# Prints "URI SUITE" for each of Debian's own archives among the system's sources.
debian_archives() {
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
        grep -E ' (bookworm|oldstable)(-updates|-security)?$' | sort -u
}

# use_private_sources: reads "TYPE URI SUITE" lines and fetches their lists below the current folder.
use_private_sources() {
    local type uri suite
    mkdir -p apt/sources apt/lists/partial apt/cache/archives/partial
    while read -r type uri suite; do
        echo "$type [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main"
    done >apt/sources/private.list
    private_apt apt-get update
}

# private_apt TOOL ARGUMENTS...: apt-get or apt-cache on the lists of use_private_sources.
private_apt() {
    "$1" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$PWD/apt/sources" \
        -o Dir::State::Lists="$PWD/apt/lists" -o Dir::Cache="$PWD/apt/cache" \
        -o APT::Sandbox::User="$(id -un)" -o Acquire::Retries=3 "${@:2}"
}

# unpack_source_package NAME FOLDER: the newest version that can be had, with Debian's patches.
# A mirror may list a version whose files it does not serve.
unpack_source_package() {
    local name=$1 folder=$2 version
    for version in $(private_apt apt-cache showsrc --only-source "$name" | sed -n 's/^Version: //p' | sort -urV); do
        if private_apt apt-get source --only-source --download-only "$name=$version"; then
            dpkg-source --no-copy -x "${name}_${version#*:}.dsc" "$folder"
            echo "$name $version" >>"$(dirname "$folder")/versions"
            return
        fi
    done
    fail "no version of the source package $name could be downloaded"
}
