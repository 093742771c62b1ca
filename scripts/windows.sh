#!/usr/bin/env bash
# Builds what a Windows build of Lexor needs, on Debian, with MinGW-w64:
# Qt 6 for Windows from Debian's own qtbase source, SQLite from Debian's
# sqlite3 source, and GoogleTest, all into a cache outside the clone that
# every clone shares (${XDG_CACHE_HOME:-~/.cache}/lexor). A part already in the cache is not
# built again.
#
#   windows.sh                  build what is missing (Qt, SQLite, GoogleTest), then
#                               Lexor for Windows into build-win/, its
#                               portable folder into build-win/stage/, and
#                               in dist/ the zip and the installer made of it
#   windows.sh --test           that, then its tests under Wine: every core
#                               and window test (ctest in build-win/), the
#                               program end to end, learning that adapts,
#                               the screen scales, the installer
#   windows.sh --stage          what is missing, Lexor and its portable
#                               folder, no zip or installer (the benchmark)
#   windows.sh --qt-only        only Qt
#   windows.sh --gtest-only     only GoogleTest
#   windows.sh --sqlite-only    only SQLite (the progress store's)
#   windows.sh --print-qt       print the Qt folder (built or not) and stop
#   windows.sh --print-gtest    print the GoogleTest folder and stop
#   windows.sh --print-sqlite   print the SQLite folder and stop
#   windows.sh --deploy DIR     copy beside the .exe files in DIR the Qt and
#                               MinGW DLLs, plugins and Qt's Russian texts
#                               they need to run on Windows
#   windows.sh --zip DIR        pack the deployed folder DIR into
#                               dist/lexor-<version>-windows-x64.zip
#   windows.sh --installer DIR  make the installer from it,
#                               dist/lexor-<version>-setup.exe
#                               (both read the version from the build in
#                               build-win, or in LEXOR_WIN_BUILD, and write
#                               into LEXOR_DIST if set)
#
# JOBS sets the build's parallel jobs (default: the number of cores). The
# first two install what is missing first (scripts/install-deps.sh windows); Qt's source needs a
# deb-src entry in apt's sources, which this script adds when there is none.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/lexor
jobs=${JOBS:-$(nproc)}

qt_version=6.4.2
qt_package=qt6-base
host_qt_cmake=/usr/lib/x86_64-linux-gnu/cmake

# Only what Lexor uses: Core, Gui, Widgets, Network, Test, with the Windows
# and offscreen platforms and the Windows style. TLS through Schannel, so no
# OpenSSL DLLs to ship; the image and text libraries are Qt's bundled ones.
# dynamicgl goes with OpenGL (6.4's Windows plugin does not build with one
# off and the other on); tabletevent needs wintab, which Debian's source
# lacks. Without Direct2D the GUI module leaves out the DirectWrite 3 font
# database that the Windows plugin would link, so that goes too (6.4 uses
# it only when asked for with fontengine=directwrite).
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_accessibility=ON
    -DFEATURE_schannel=ON
    -DFEATURE_openssl=OFF
    -DINPUT_openssl=no
    -DFEATURE_zstd=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_doubleconversion=OFF
)

compiler_version() { "$triplet-g++-posix" -dumpfullversion 2>/dev/null || echo none; }

# The folder's name carries the version and a hash of everything that
# changes the result, so a change of options builds anew beside the old.
options_hash() {
    { printf '%s\n' "$qt_version" "$(compiler_version)" "${qt_options[@]}"; cat "$toolchain"; } |
        sha256sum | cut -c1-10
}
qt_prefix() { echo "$cache/qt-$qt_version-mingw-x86_64-$(options_hash)"; }
gtest_prefix() {
    local v
    v=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo none)
    echo "$cache/googletest-${v%%-*}-mingw-x86_64-$({ echo "$v"; compiler_version; cat "$toolchain"; } | sha256sum | cut -c1-10)"
}
# Written last, so a folder without it is a build that did not finish.
stamp=.lexor-complete

need() {
    local missing=()
    for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "windows.sh: missing ${missing[*]}; run scripts/install-deps.sh windows" >&2
        exit 1
    fi
}

# Lines of a long build: ninja's [n/N] progress at most once every
# 20 seconds, with warnings and errors as they come.
progress() {
    local last=0 line
    while IFS= read -r line; do
        case $line in
        \[*/*\]*)
            if [ $((SECONDS - last)) -ge 20 ]; then
                last=$SECONDS
                printf '%s %s\n' "$(date +%H:%M:%S)" "${line%% *}"
            fi ;;
        *error*|*Error*|*FAILED*) printf '%s\n' "$line" ;;
        esac
    done
}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# SQLite for the progress store, from Debian's sqlite3 source: its
# amalgamation (made on the host, which needs tclsh) compiled into one DLL.
# Extensions are never loaded by the store, so loading them is left out.
sqlite_package=sqlite3
sqlite_options=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_DEFAULT_MEMSTATUS=0
                -DSQLITE_DQS=0)

# The source package's .dsc in the cache, fetched when missing.
source_dsc() {
    local package=$1 src=$cache/src
    mkdir -p "$src"
    if ! ls "$src/${package}_"*.dsc >/dev/null 2>&1; then
        if ! (cd "$src" && apt-get source --download-only "$package" >&2 2>/dev/null); then
            add_deb_src
            (cd "$src" && apt-get source --download-only "$package" >&2)
        fi
    fi
    ls "$src/${package}_"*.dsc | sort -V | tail -n1
}

sqlite_prefix() {
    local dsc version
    dsc=$(source_dsc "$sqlite_package")
    version=$(basename "$dsc" .dsc)
    version=${version#"${sqlite_package}_"}
    echo "$cache/sqlite-${version%%-*}-mingw-x86_64-$({ basename "$dsc"; compiler_version; printf '%s\n' "${sqlite_options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-10)"
}

build_sqlite() {
    local prefix
    prefix=$(sqlite_prefix)
    if [ -f "$prefix/$stamp" ]; then
        echo "SQLite for Windows: $prefix (built before)"
        return
    fi
    need "$triplet-gcc-posix" tclsh make dpkg-source
    local dsc build=$prefix.build
    dsc=$(source_dsc "$sqlite_package")
    rm -rf "$build" "$prefix"
    mkdir -p "$build/host" "$prefix/bin" "$prefix/lib" "$prefix/include"
    echo "Building SQLite for Windows from $(basename "$dsc") into $prefix"
    {
        dpkg-source --no-check -x "$dsc" "$build/src" &&
            (cd "$build/host" && "$build/src/configure" --disable-tcl && make sqlite3.c) &&
            "$triplet-gcc-posix" "${sqlite_options[@]}" -shared -o "$prefix/bin/sqlite3.dll" \
                "$build/host/sqlite3.c" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a" &&
            "$triplet-strip" --strip-unneeded "$prefix/bin/sqlite3.dll" &&
            cp "$build/host/sqlite3.h" "$build/src/src/sqlite3ext.h" "$prefix/include/"
    } > "$build.log" 2>&1 || {
        tail -n 30 "$build.log" >&2
        echo "windows.sh: SQLite's build failed; its log: $build.log" >&2
        exit 1
    }
    touch "$prefix/$stamp"
    rm -rf "$build" "$build.log"
    echo "SQLite for Windows: $prefix"
}

# Debian's qtbase source, unpacked with Debian's patches applied.
qt_source() {
    local src=$cache/src dir=$cache/src/qtbase-$qt_version
    if [ -f "$dir/.lexor-unpacked" ]; then echo "$dir"; return; fi
    mkdir -p "$src"
    local dsc
    dsc=$(source_dsc "$qt_package")
    rm -rf "$dir"
    echo "Unpacking $(basename "$dsc") with Debian's patches" >&2
    dpkg-source --no-check -x "$dsc" "$dir" > "$src/unpack.log" 2>&1 || {
        cat "$src/unpack.log" >&2
        exit 1
    }
    touch "$dir/.lexor-unpacked"
    echo "$dir"
}

# A deb-src twin of Debian's own entries, then fresh package lists.
add_deb_src() {
    local from=/etc/apt/sources.list.d/debian.sources to=/etc/apt/sources.list.d/debian-src.sources
    echo "windows.sh: adding Debian's source packages to apt ($to)" >&2
    if [ -f "$from" ]; then
        sed 's/^Types: deb$/Types: deb-src/' "$from" | as_root tee "$to" >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            as_root tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    else
        echo "windows.sh: no Debian apt sources found to add deb-src for" >&2
        exit 1
    fi
    as_root apt-get update -qq >&2
}

build_qt() {
    local prefix
    prefix=$(qt_prefix)
    if [ -f "$prefix/$stamp" ]; then
        echo "Qt $qt_version for Windows: $prefix (built before)"
        return
    fi
    need "$triplet-g++-posix" "$triplet-gcc-posix" "$triplet-windres" cmake ninja dpkg-source
    [ -x /usr/lib/qt6/libexec/moc ] || { echo "windows.sh: the host's Qt tools are missing (qt6-base-dev-tools)" >&2; exit 1; }
    local src build
    src=$(qt_source)
    build=$prefix.build
    echo "Building Qt $qt_version for Windows into $prefix"
    echo "(about 1000 steps; 40 minutes and more on two cores)"
    local start=$SECONDS
    if [ ! -f "$build/build.ninja" ]; then
        rm -rf "$build"
        cmake -S "$src" -B "$build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake" \
            "${qt_options[@]}" > "$build.configure.log" 2>&1 || {
            tail -n 40 "$build.configure.log" >&2
            echo "windows.sh: Qt's configure failed; its log: $build.configure.log" >&2
            exit 1
        }
        grep -E '^(Qt is now configured|-- Configuring done)' "$build.configure.log" || true
    fi
    local log=$build/build.log
    if ! cmake --build "$build" --parallel "$jobs" 2>&1 | tee "$log" | progress; then
        echo "windows.sh: Qt's build failed; its log: $log" >&2
        exit 1
    fi
    rm -rf "$prefix"
    cmake --install "$build" --strip > "$build/install.log"
    touch "$prefix/$stamp"
    echo "Qt $qt_version for Windows built in $(((SECONDS - start) / 60)) minutes: $prefix"
    # The build folder is only needed to build again with other options.
    rm -rf "$build" "$build.configure.log"
}

build_gtest() {
    local prefix
    prefix=$(gtest_prefix)
    if [ -f "$prefix/$stamp" ]; then
        echo "GoogleTest for Windows: $prefix (built before)"
        return
    fi
    need "$triplet-g++-posix" cmake ninja
    [ -f /usr/src/googletest/CMakeLists.txt ] || { echo "windows.sh: /usr/src/googletest is missing (googletest)" >&2; exit 1; }
    local build=$prefix.build
    rm -rf "$build" "$prefix"
    cmake -S /usr/src/googletest -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF > "$build.log" 2>&1 &&
        cmake --build "$build" --parallel "$jobs" >> "$build.log" 2>&1 &&
        cmake --install "$build" >> "$build.log" 2>&1 || {
        tail -n 30 "$build.log" >&2
        echo "windows.sh: GoogleTest's build failed; its log: $build.log" >&2
        exit 1
    }
    touch "$prefix/$stamp"
    rm -rf "$build" "$build.log"
    echo "GoogleTest for Windows: $prefix"
}

# Our stand-in for windeployqt, which runs only on Windows: the Qt DLLs the
# programs in DIR import (and the ones those import), the plugins Qt loads
# by itself, Qt's Russian texts and the MinGW runtime.
deploy() {
    local dir=$1 prefix
    prefix=$(qt_prefix)
    [ -f "$prefix/$stamp" ] || { echo "windows.sh: no Qt for Windows yet; run scripts/windows.sh --qt-only" >&2; exit 1; }
    [ -d "$dir" ] || { echo "windows.sh: no folder $dir" >&2; exit 1; }
    need "$triplet-objdump"
    local gcc_dir
    gcc_dir=$(dirname "$("$triplet-g++-posix" -print-libgcc-file-name)")
    # Where a DLL is looked for, in order: Qt, SQLite, then the compiler's
    # runtime.
    local search=("$prefix/bin" "$(sqlite_prefix)/bin" "$gcc_dir" "/usr/$triplet/lib" "/usr/$triplet/bin")

    # Plugins: the platforms Lexor runs on, the native look, TLS for the
    # update check, the network state backend and the icon formats.
    local p
    for p in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll \
             tls/qschannelbackend.dll tls/qcertonlybackend.dll \
             networkinformation/qnetworklistmanager.dll imageformats/qico.dll; do
        if [ -f "$prefix/plugins/$p" ]; then
            mkdir -p "$dir/$(dirname "$p")"
            cp -f "$prefix/plugins/$p" "$dir/$p"
        fi
    done

    # The DLLs every .exe, module and plugin imports, until nothing new
    # turns up. System DLLs (KERNEL32, USER32...) are found in none of the
    # folders and stay out; any other DLL found nowhere stops the deploy,
    # rather than leave a zip whose program does not start. Windows' own
    # are the ones Wine provides too, and its API sets.
    local wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows unresolved=()
    local queue=() seen=" " f dll found
    while IFS= read -r -d '' f; do queue+=("$f"); done < <(find "$dir" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
    while [ ${#queue[@]} -gt 0 ]; do
        f=${queue[0]}
        queue=("${queue[@]:1}")
        while read -r dll; do
            case $seen in *" ${dll,,} "*) continue ;; esac
            seen+="${dll,,} "
            for p in "${search[@]}"; do
                found=$(find "$p" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
                [ -n "$found" ] && break
            done
            if [ -z "$found" ]; then
                # One of the folder's own (a module's DLL).
                [ -z "$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)" ] || continue
                case ${dll,,} in
                api-ms-win-*|ext-ms-win-*) ;;
                *) [ ! -d "$wine_dlls" ] || [ -n "$(find "$wine_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
                    unresolved+=("$dll (for $(basename "$f"))") ;;
                esac
                continue
            fi
            cp -f "$found" "$dir/"
            # MinGW's runtime comes unstripped (libstdc++ 23 MB, 2 MB
            # stripped); Qt's DLLs were stripped when installed.
            case $found in "$prefix"/*) ;; *) "$triplet-strip" --strip-unneeded "$dir/$(basename "$found")" ;; esac
            queue+=("$dir/$(basename "$found")")
        done < <("$triplet-objdump" -p "$f" | sed -n 's/^\s*DLL Name: //p')
    done

    # Qt's own dialogs in Russian, beside the program where Lexor looks
    # first: Debian's qt6-translations-l10n, else the Qt build's.
    for p in /usr/share/qt6/translations/qtbase_ru.qm "$prefix/translations/qtbase_ru.qm"; do
        if [ -f "$p" ]; then cp -f "$p" "$dir/"; break; fi
    done
    [ -f "$dir/qtbase_ru.qm" ] || echo "windows.sh: no qtbase_ru.qm found (qt6-translations-l10n)" >&2
    # Qt's own paths (plugins, texts) relative to the program, not to the
    # folder Qt was built into.
    printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = .\n' > "$dir/qt.conf"
    if [ ${#unresolved[@]} -gt 0 ]; then
        echo "windows.sh: DLLs found neither in Qt, SQLite, MinGW nor Windows: ${unresolved[*]}" >&2
        exit 1
    fi
    echo "Deployed into $dir"
}

# Wine's server for the prefix that scripts/wine-run.sh uses, kept running
# while the build and the tests start program after program: one that
# starts just as the server of the last one ends can fail to start at all.
wine_server_up() {
    export WINEPREFIX=${WINEPREFIX:-$cache/wine}
    "$root/scripts/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
    # The server of that first start ends in a few seconds; then one that
    # stays. One that another build keeps running serves this one too.
    timeout 20 wineserver -w 2>/dev/null || true
    wineserver -p 2>/dev/null || true
    # Wine's own services start with the first program and live as long as
    # the server: started here, they hold no test's output open (CTest
    # waits for its output to close).
    "$root/scripts/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
    trap 'wineserver -k 2>/dev/null || true' EXIT
}

# Lexor itself, Release, with its tests: the tests run under Wine through
# scripts/wine-run.sh, which also writes the sample dictionary at build time.
# The benchmark's minimal tray program is built beside it, never staged.
build_lexor() {
    need "$triplet-g++-posix" cmake ninja wine
    wine_server_up
    local build=$root/build-win
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_PREFIX_PATH="$(qt_prefix);$(gtest_prefix);$(sqlite_prefix)" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
        -DLEXOR_BUILD_BENCH=ON -DLEXOR_WITH_SPEECH=ON -DLEXOR_WITH_LEARNING=ON > "$build.configure.log" 2>&1 || {
        tail -n 40 "$build.configure.log" >&2
        echo "windows.sh: configuring Lexor for Windows failed; its log: $build.configure.log" >&2
        exit 1
    }
    rm -f "$build.configure.log"
    cmake --build "$build" --parallel "$jobs"
}

# The portable folder: the programs and the speech module stripped, what
# they load, the sample dictionary, the help page, the licence. The program
# finds the module beside itself.
stage_lexor() {
    local build=$root/build-win stage=$root/build-win/stage
    rm -rf "$stage"
    mkdir -p "$stage"
    cp "$build/bin/lexor.exe" "$build/bin/lexor-dict.exe" "$build/bin/main.lofw" "$build/bin/lexor-help.html" "$stage/"
    cp "$root/LICENSE" "$stage/LICENSE.txt"
    # The modules loaded only when asked for: learning, its window, speech.
    local module
    for module in "$build"/bin/lexor-*.dll; do
        if [ -f "$module" ]; then cp "$module" "$stage/"; fi
    done
    "$triplet-strip" --strip-all "$stage/lexor.exe" "$stage/lexor-dict.exe"
    find "$stage" -maxdepth 1 -name 'lexor-*.dll' -exec "$triplet-strip" --strip-unneeded {} +
    deploy "$stage"
}

test_lexor() {
    local build=$root/build-win
    need xvfb-run
    echo "Running the core and window tests under Wine (ctest in $build)"
    # Wine makes an X window for every Windows window, even on Qt's
    # offscreen platform: a private X server.
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        ctest --test-dir "$build" --output-on-failure -j"$jobs"

    read_version
    local dist=${LEXOR_DIST:-$root/dist} art=$build/wine-artifacts
    echo "The installer under Wine"
    bash "$root/tests/wine/installer_test.sh" "$dist/lexor-$version-setup.exe"

    # The program end to end, and lexor-dict.exe against the Linux build's
    # lexor-dict (LEXOR_LINUX_DICT, or built here).
    local linux_dict=${LEXOR_LINUX_DICT:-}
    if [ -z "$linux_dict" ]; then
        cmake -S "$root" -B "$build/linux-tool" -DCMAKE_BUILD_TYPE=Release -DLEXOR_BUILD_TESTS=OFF \
            -DLEXOR_BUILD_BENCH=OFF -DLEXOR_WITH_SPEECH=OFF >/dev/null
        cmake --build "$build/linux-tool" --parallel "$jobs" --target lexor-dict >/dev/null
        linux_dict=$build/linux-tool/bin/lexor-dict
    fi
    echo "Lexor for Windows end to end under Wine"
    bash "$root/tests/wine/e2e_test.sh" "$dist/lexor-$version-windows-x64.zip" "$linux_dict" "$art/e2e"
    echo "Learning that adapts under Wine"
    bash "$root/tests/wine/adapt_test.sh" "$dist/lexor-$version-windows-x64.zip" "$art/adapt"
    echo "Lexor for Windows at 100, 150 and 200 per cent under Wine"
    bash "$root/tests/wine/dpi_test.sh" "$dist/lexor-$version-windows-x64.zip" "$art/dpi"
}

# ---- What Windows users get, in dist/: the portable zip and the installer.

# One field of the version header, without its quotes.
header_field() { sed -n "s/^#define $2 \"\{0,1\}\([^\"]*\)\"\{0,1\}\$/\1/p" "$1"; }

# The version, from the header the build generates out of the top
# CMakeLists.txt. Sets version ("1.7-beta", for file names),
# display_version ("1.7 beta", as the program shows it) and
# numeric_version ("1.7.0.170", for Windows' version information).
read_version() {
    local header=${LEXOR_WIN_BUILD:-$root/build-win}/generated/version/version.h
    [ -f "$header" ] || { echo "windows.sh: no $header; configure the Windows build first" >&2; exit 1; }
    local name number title build
    name=$(header_field "$header" LEXOR_PRODUCT_NAME)
    number=$(header_field "$header" LEXOR_VERSION)
    title=$(header_field "$header" LEXOR_PROGRAM_TITLE)
    build=$(header_field "$header" LEXOR_BUILD_NUMBER)
    if ! [[ $number =~ ^[0-9]+\.[0-9]+$ && $build =~ ^[0-9]+$ && $title == "$name $number"* ]]; then
        echo "windows.sh: no version found in $header" >&2
        exit 1
    fi
    # The title is name, number and stage; a release has no stage.
    display_version=${title#"$name "}
    display_version=${display_version%"${display_version##*[! ]}"}
    version=${display_version// /-}
    numeric_version=$number.0.$build
}

check_stage() {
    [ -f "$1/lexor.exe" ] || { echo "windows.sh: $1 holds no lexor.exe; deploy into it first" >&2; exit 1; }
}

print_size() {
    local bytes
    bytes=$(stat -c %s "$1")
    echo "$1: $(numfmt --to=iec-i --suffix=B --format=%.1f "$bytes") ($bytes bytes)"
}

# The folder as it is, under a top folder lexor-<version>/. The same
# folder gives the same zip: sorted names, one time stamp (the last
# commit's, or SOURCE_DATE_EPOCH), no owners or modes, and names in UTF-8
# marked as such, so Windows reads Cyrillic names right (Info-ZIP's zip
# does not mark them).
make_zip() {
    local stage=$1
    check_stage "$stage"
    need python3
    read_version
    local dist=${LEXOR_DIST:-$root/dist} top=lexor-$version epoch
    local out=$dist/$top-windows-x64.zip
    epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || stat -c %Y "$root/CMakeLists.txt")}
    mkdir -p "$dist"
    rm -f "$out.part"
    python3 - "$stage" "$top" "$epoch" "$out.part" <<'EOF'
import os, sys, time, shutil, zipfile
stage, top, epoch, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip's dates begin in 1980
paths = []
for folder, dirs, files in os.walk(stage):
    paths += [os.path.relpath(os.path.join(folder, n), stage) for n in dirs + files]
with zipfile.ZipFile(out, "w") as z:
    for rel in [""] + sorted(paths):
        path = os.path.join(stage, rel)
        info = zipfile.ZipInfo(f"{top}/{rel}".rstrip("/"), stamp)
        info.create_system = 0  # MS-DOS attributes, as Windows writes them
        if os.path.isdir(path):
            info.filename += "/"
            info.external_attr = 0x10
            z.writestr(info, b"")
        else:
            info.external_attr = 0x20  # "archive", Windows' mark of a plain file
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as src, z.open(info, "w") as dst:
                shutil.copyfileobj(src, dst, 1 << 20)
EOF
    mv -f "$out.part" "$out"
    print_size "$out"
}

# The installer, from packaging/windows/lexor.nsi. The uninstaller deletes
# the folder's files by name, so their list is made here from the folder.
make_installer() {
    local stage
    check_stage "$1"
    stage=$(cd "$1" && pwd)
    need makensis
    read_version
    local dist=${LEXOR_DIST:-$root/dist}
    local out=$dist/lexor-$version-setup.exe
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$dist"
    # Paths as NSIS writes them: backslashes, and $ doubled.
    local nsis_path='s|^\./||; s|\$|$$|g; s|/|\\|g'
    # shellcheck disable=SC2016  # $INSTDIR is NSIS's
    {
        echo '!macro PROGRAM_FILES_DELETE'
        (cd "$stage" && find . -type f | LC_ALL=C sort) | sed "$nsis_path"' ; s|.*|  Delete "$INSTDIR\\&"|'
        (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | sed "$nsis_path"' ; s|.*|  RMDir "$INSTDIR\\&"|'
        echo '!macroend'
        echo '!macro PROGRAM_FOLDERS_CLEAR'
        (cd "$stage" && find . -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort) |
            sed "$nsis_path"' ; s|.*|  RMDir /r "$INSTDIR\\&"|'
        echo '!macroend'
    } > "$work/files.nsh"
    rm -f "$out.part"
    makensis -V2 -WX -INPUTCHARSET UTF8 -DSTAGE="$stage" -DFILE_LIST="$work/files.nsh" \
        -DDISPLAY_VERSION="$display_version" -DNUMERIC_VERSION="$numeric_version" \
        -DOUTFILE="$out.part" "$root/packaging/windows/lexor.nsi"
    mv -f "$out.part" "$out"
    print_size "$out"
}

case ${1:-} in
""|--test) "$root/scripts/install-deps.sh" windows ;;
esac
case ${1:-} in
"") build_qt; build_gtest; build_sqlite; build_lexor; stage_lexor; make_zip "$root/build-win/stage"; make_installer "$root/build-win/stage" ;;
--test)
    build_qt; build_gtest; build_sqlite; build_lexor; stage_lexor
    make_zip "$root/build-win/stage"; make_installer "$root/build-win/stage"
    test_lexor ;;
--stage) build_qt; build_gtest; build_sqlite; build_lexor; stage_lexor ;;
--qt-only) build_qt ;;
--gtest-only) build_gtest ;;
--sqlite-only) build_sqlite ;;
--print-qt) qt_prefix ;;
--print-gtest) gtest_prefix ;;
--print-sqlite) sqlite_prefix ;;
--deploy) [ $# -eq 2 ] || { echo "usage: $0 --deploy DIR" >&2; exit 2; }; deploy "$2" ;;
--zip) [ $# -eq 2 ] || { echo "usage: $0 --zip DIR" >&2; exit 2; }; make_zip "$2" ;;
--installer) [ $# -eq 2 ] || { echo "usage: $0 --installer DIR" >&2; exit 2; }; make_installer "$2" ;;
*) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
