# Running Windows programs under Wine, in a prefix that belongs to this checkout.

wine_folder=/usr/lib/wine
wineserver=$wine_folder/wineserver64
# A changed recipe, or a changed trap helper, gets a folder of its own, as the dependencies do.
emulator_recipe=$(cat "${BASH_SOURCE[0]}" "$root/scripts/lib/emulated-traps.c" | sha256sum)
emulator=$cache/emulator-${emulator_recipe:0:12}

kernel_runs_32_bit_programs() {
    "$wine_folder/wine" --version >/dev/null 2>&1
}

# Wine starts every process through the file "wine-preloader" beside its loader. A private copy of
# the loader with QEMU under that name therefore emulates child processes as well.
# Debian 12's own QEMU needs most of a minute for each process; the backport needs half a second.
# The 64-bit loader is copied too: it runs natively, and it starts a 32-bit program through the
# 32-bit loader beside it, so that in a 64-bit prefix such a program is emulated as well. Each emulated
# process loads emulated-traps.c, which gives Wine the trap numbers that QEMU leaves out.
build_emulator() {
    debian_archives | awk '$2 !~ /-/ { print "deb", $1, "bookworm-backports" }' | use_private_sources
    private_apt apt-get download qemu-user/bookworm-backports
    dpkg -x qemu-user_*.deb qemu
    mkdir -p result/lib/wine
    cp qemu/usr/bin/qemu-i386 "$wine_folder/wine" "$wine_folder/wine64" result/lib/wine/
    ln -s "$wineserver" result/lib/wine/wineserver
    ln -s /usr/lib/i386-linux-gnu result/lib/i386-linux-gnu
    ln -s /usr/lib/x86_64-linux-gnu result/lib/x86_64-linux-gnu
    ln -s /usr/share result/share
    gcc -m32 -O2 -Wall -shared -fPIC -nostdlib -o result/lib/wine/emulated-traps.so "$root/scripts/lib/emulated-traps.c" \
        /usr/lib/i386-linux-gnu/libc.so.6
    printf '#!/bin/sh\nexec "${0%%/*}/qemu-i386" -E LD_PRELOAD="${0%%/*}/emulated-traps.so" "$@"\n' \
        >result/lib/wine/wine-preloader
    chmod +x result/lib/wine/wine-preloader
}

# select_wine LANE: sets Wine's environment, and "wine" to the command that starts a program.
# The lanes are the presets x86 and x64, and wow64: the 32-bit programs of x86 under 64-bit Windows,
# in a prefix of their own.
select_wine() {
    [[ -x $wineserver ]] || fail "Wine is not installed; run scripts/build ${1/wow64/x86} first"
    export WINEPREFIX=$root/build/$1/wine
    export WINEDEBUG=${WINEDEBUG:--all}
    # No installer, no menu entries, and no debugger that would keep a crashed program waiting.
    export WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe,winedbg.exe='
    # Wine takes its ANSI code page and the encoding of file names from the locale.
    export LC_ALL=C.UTF-8
    unset DISPLAY

    case $1 in
    x64)
        export WINEARCH=win64
        wine=("$wine_folder/wine64")
        ;;
    wow64)
        export WINEARCH=win64
        if kernel_runs_32_bit_programs; then
            # The 64-bit loader hands a 32-bit program to the 32-bit one.
            wine=("$wine_folder/wine64")
        else
            use_emulator
            wine=("$emulator/lib/wine/wine64")
        fi
        ;;
    *)
        export WINEARCH=win32
        if kernel_runs_32_bit_programs; then
            wine=("$wine_folder/wine")
        else
            use_emulator
            wine=("$emulator/lib/wine/wine-preloader" "$emulator/lib/wine/wine")
        fi
        ;;
    esac

    # Debian builds Wine without its preloader, which would hold the addresses that Windows keeps
    # at fixed places before anything else is mapped. The C library's heap then begins anywhere in
    # the gigabyte above the 64-bit loader, and about one start in 10,000 finds it over the page of
    # shared user data at 0x7ffe0000: Wine ends that process at once with exit status 1 and, its
    # messages being off, without a word. Every 32-bit program of the wow64 lane starts as a 64-bit
    # process too. Without address randomisation the heap begins right after the loader, well below
    # that page. Every process that the program starts inherits the setting.
    if setarch -R true 2>/dev/null; then
        wine=(setarch -R "${wine[@]}")
    fi
}

use_emulator() {
    cached "$emulator" "This kernel runs no 32-bit programs: downloading QEMU" build_emulator
    export WINELOADERNOEXEC=1
}

stop_wine() {
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
}

create_prefix() {
    [[ ! -d $WINEPREFIX ]] || stop_wine
    rm -rf "$WINEPREFIX"
    # Wine links the Windows user's desktop and documents to the home folder: keep the real one out.
    mkdir -p "$WINEPREFIX/home"
    HOME=$WINEPREFIX/home XDG_CONFIG_HOME= "${wine[@]}" wineboot --init
    "$wineserver" -w
    touch "$WINEPREFIX/ready"
}

prepare_prefix() {
    [[ -e $WINEPREFIX/ready ]] && return
    stage "Creating the Wine prefix ${WINEPREFIX#"$root"/}"
    logged "Creating the Wine prefix" create_prefix
}

# start_wine SECONDS: starts the prefix's server, which outlives its last program by that long.
# The first program also starts Wine's background processes. They must not inherit a pipe whose
# reader waits for its end, so that first program is a throw-away one.
start_wine() {
    "$wineserver" -k0 2>/dev/null && return
    {
        "$wineserver" "-p$1" || true
        "${wine[@]}" cmd /c exit || true
    } </dev/null >/dev/null 2>&1
}

# keep_desktop: starts the desktop's process and keeps it until the shell exits.
# That process is started by the first program that needs the desktop and inherits its error
# output; it ends only once no program has had the desktop open for a moment. Started by a test, it
# would keep the test's output open, and CTest waiting for its end, for as long as other tests run.
# So a program of our own starts it with no output to hold, while a command prompt that reads from
# this shell keeps the desktop open.
keep_desktop() {
    local line=
    coproc desktop_keeper { exec "${wine[@]}" cmd /q /k 2>/dev/null; }
    echo 'echo ready' >&"${desktop_keeper[1]}"
    while [[ $line != ready* ]] && IFS= read -r -t 60 line <&"${desktop_keeper[0]}"; do :; done
    [[ $line == ready* ]] || fail "Wine's command prompt did not start"
    # Its settings program asks for the desktop, prints the Windows version and ends.
    "${wine[@]}" winecfg -v </dev/null >/dev/null 2>&1 || true
}
