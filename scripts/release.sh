#!/usr/bin/env bash
# The release command. Builds Tunewell for Windows in a fresh, optimised build
# tree (build/release-dist), checks what ships and leaves in dist/:
#
#   tunewell-<version>-setup.exe     the installer: 64-bit, per user, no
#                                    administrator rights needed
#   tunewell-<version>-portable.zip  tunewell.exe, TWHelp.chm and a read-me
#   tunewell-<version>-windows-tests.zip
#                                    the Windows test kit (tests/kit): the same
#                                    tunewell.exe with the component tests, the
#                                    driver and run-tests.cmd
#   SHA256SUMS                       their checksums
#   TOOLCHAIN.txt                    the commit, its time and the versions of
#                                    the tools that made the files
#   winget/, scoop/tunewell.json     the package managers' manifests
#   signatures/                      with --sign: each signature on its own
#
# The checks: the help file's contents, the program's hardening, version
# information and icon, the packages' contents (installer/check_*.py, on
# python3-pefile) and the manifests (installer/check_manifests.py). With
# --wine, also the installer's whole-program tests under Wine (install,
# start, Help, remove).
#
# The files are reproducible: every time in them is the commit's
# (SOURCE_DATE_EPOCH), so two builds of one commit give the same SHA256SUMS.
#
#   scripts/release.sh [OPTIONS]     JOBS sets the parallelism (default 2)
#     --wine                 also run the installer's tests under Wine
#     --url-base URL         where the files will be downloaded from, for the
#                            manifests; "$version" stands for the version
#                            (default: the placeholder
#                            https://tunewell.example.org/download/$version)
#     --release-notes-url URL  the release notes, for winget
#     --license NAME         the licence the manifests name (default Proprietary)
#     --sign FILE.pfx        sign tunewell.exe, the uninstaller and the
#                            installer; the password comes from the
#                            environment variable TUNEWELL_SIGN_PASSWORD
#     --timestamp-url URL    with --sign: an RFC 3161 time-stamp server
#     --sign-ca FILE         the certificates the signatures are verified
#                            against (default: the system's)
#     --attach-signatures DIR  attach a signed release's published
#                            signatures instead of signing: rebuilds that
#                            release byte for byte
#     --check-reproducible   build twice from clean clones of HEAD in two
#                            folders and compare every file
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release-dist
dist=$root/dist
jobs=${JOBS:-2}
wine_tests=0
# The manifests' download location until the project publishes one.
TW_DEFAULT_URL_BASE='https://tunewell.example.org/download/$version'
url_base=$TW_DEFAULT_URL_BASE
release_notes_url=
license=Proprietary
sign_pfx=
sign_ca=
timestamp_url=
attach_dir=
check_reproducible=0

while [ $# -gt 0 ]; do
    arg=$1
    case "$arg" in
        --url-base | --release-notes-url | --license | --sign | --timestamp-url | --sign-ca | \
            --attach-signatures)
            if [ $# -lt 2 ]; then
                echo "release: $arg needs a value (see --help)" >&2
                exit 2
            fi
            ;;
    esac
    case "$arg" in
        --wine) wine_tests=1 ;;
        --url-base) url_base=$2; shift ;;
        --release-notes-url) release_notes_url=$2; shift ;;
        --license) license=$2; shift ;;
        --sign) sign_pfx=$(realpath "$2"); shift ;;
        --timestamp-url) timestamp_url=$2; shift ;;
        --sign-ca) sign_ca=$(realpath "$2"); shift ;;
        --attach-signatures) attach_dir=$(realpath "$2"); shift ;;
        --check-reproducible) check_reproducible=1 ;;
        -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) echo "release: unknown option $arg (see --help)" >&2; exit 2 ;;
    esac
    shift
done

die() {
    echo "release: $*" >&2
    exit 1
}

# --- Signing (--sign, --attach-signatures) ----------------------------------
# installer/sign.sh does the signing for the build: tunewell.exe after its
# link, the uninstaller and the installer inside makensis. It takes
# everything from the environment, so that the password is on no command
# line; it keeps a copy of each signed file in $build/signed.
setup_signing() {
    unset TUNEWELL_SIGN_PFX TUNEWELL_SIGN_ATTACH TUNEWELL_SIGN_TIMESTAMP_URL TUNEWELL_SIGN_CAFILE
    export TUNEWELL_SIGN_KEEP=$build/signed
    if [ -n "$sign_ca" ]; then
        export TUNEWELL_SIGN_CAFILE=$sign_ca
    fi
    if [ -n "$attach_dir" ]; then
        local name
        for name in tunewell.exe uninstall.exe setup.exe; do
            [ -f "$attach_dir/$name.sig" ] || die "no signature $attach_dir/$name.sig"
        done
        export TUNEWELL_SIGN_ATTACH=$attach_dir
        echo "[release] attaching the signatures in $attach_dir"
        return
    fi
    [ -f "$sign_pfx" ] || die "no certificate $sign_pfx"
    if [ -z "${TUNEWELL_SIGN_PASSWORD+set}" ]; then
        echo "release: TUNEWELL_SIGN_PASSWORD is not set: the certificate's password is taken as empty" >&2
    fi
    export TUNEWELL_SIGN_PFX=$sign_pfx
    export TUNEWELL_SIGN_PASSWORD=${TUNEWELL_SIGN_PASSWORD:-}
    if [ -n "$timestamp_url" ]; then
        export TUNEWELL_SIGN_TIMESTAMP_URL=$timestamp_url
    fi
    echo "[release] signing with $sign_pfx${timestamp_url:+, time stamps from $timestamp_url}"
}

# osslsigncode verify on the three signed files.
verify_signatures() {
    local setup_file file log=$build/verify.log
    setup_file=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-setup.exe' -print -quit)
    echo "[release] verifying the signatures"
    for file in "$build/tunewell.exe" "$TUNEWELL_SIGN_KEEP/uninstall.exe" "$setup_file"; do
        if ! bash "$root/installer/sign.sh" --verify "$file" >"$log" 2>&1; then
            cat "$log" >&2
            die "the signature of $file does not verify"
        fi
        echo "  $(basename "$file"): signature verified"
    done
}

# Each signature on its own (a PKCS#7 file), so that anyone who rebuilds the
# release can attach them to their own unsigned files and compare.
publish_signatures() {
    [ -n "${TUNEWELL_SIGN_KEEP:-}" ] || return 0
    local name
    mkdir -p "$dist/signatures"
    for name in tunewell.exe uninstall.exe setup.exe; do
        rm -f "$dist/signatures/$name.sig"
        osslsigncode extract-signature -in "$TUNEWELL_SIGN_KEEP/$name" \
            -out "$dist/signatures/$name.sig" >/dev/null ||
            die "could not extract the signature of $name"
    done
}

# --- What made the files ------------------------------------------------------
# The commit, its time and the Debian packages that made the files, so that
# a rebuild can be compared like for like.
write_toolchain() {
    local package
    {
        echo "commit $(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)"
        echo "SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"
        echo "signed $([ -n "${TUNEWELL_SIGN_KEEP:-}" ] && echo yes || echo no)"
        echo
        echo "Debian packages:"
        for package in gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
            binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev nsis nsis-common fp-utils \
            fp-utils-3.2.2 cmake ninja-build python3 zlib1g; do
            dpkg-query -W -f='  ${Package} ${Version}\n' "$package" 2>/dev/null ||
                echo "  $package (not installed)"
        done
        if [ -n "${TUNEWELL_SIGN_KEEP:-}" ]; then
            dpkg-query -W -f='  ${Package} ${Version}\n' osslsigncode 2>/dev/null || true
        fi
        echo
        echo "Tools:"
        echo "  $(x86_64-w64-mingw32-g++-posix --version | sed -n 1p)"
        echo "  $(x86_64-w64-mingw32-ld --version | sed -n 1p)"
        echo "  makensis $(makensis -VERSION)"
        echo "  $(cmake --version | sed -n 1p)"
        echo "  ninja $(ninja --version)"
        echo "  $(/usr/bin/python3 --version)"
    } >"$dist/TOOLCHAIN.txt"
}

# --- The package managers' manifests -----------------------------------------
write_manifests() {
    local setup_file portable_file
    setup_file=$(find "$dist" -maxdepth 1 -name 'tunewell-*-setup.exe' -print -quit)
    portable_file=$(find "$dist" -maxdepth 1 -name 'tunewell-*-portable.zip' -print -quit)
    echo "[release] writing the winget and Scoop manifests"
    /usr/bin/python3 -B "$root/installer/make_manifests.py" --exe "$build/tunewell.exe" \
        --setup "$setup_file" --zip "$portable_file" --nsi "$root/installer/tunewell.nsi" \
        --url-base "$url_base" --license "$license" --release-notes-url "$release_notes_url" \
        --out "$dist"
    /usr/bin/python3 -B "$root/installer/check_manifests.py" --winget "$dist/winget" \
        --scoop "$dist/scoop/tunewell.json" --files "$dist" \
        --nsi "$root/installer/tunewell.nsi" >"$build/manifests.log" || {
        cat "$build/manifests.log" >&2
        die "the manifests are not right"
    }
    if [ "$url_base" = "$TW_DEFAULT_URL_BASE" ]; then
        echo "[release] note: the manifests' downloads point at the placeholder $url_base (--url-base sets it)"
    fi
}

# --- Two builds of one commit, compared -----------------------------------------
# Clones HEAD twice, into folders of different names and depths, builds the
# release in each (one after the other, so at different times too) and
# compares every file of dist/, and the program and the help file.
check_reproducible() {
    local commit work clone start=$SECONDS differ=0 file name
    local clones=()
    commit=$(git rev-parse HEAD)
    work=$(mktemp -d "${TMPDIR:-/tmp}/tunewell-reproducible.XXXXXX")
    clones=("$work/one/tunewell" "$work/two/another folder/tw")
    local options=(--url-base "$url_base" --license "$license")
    if [ -n "$release_notes_url" ]; then
        options+=(--release-notes-url "$release_notes_url")
    fi
    for clone in "${clones[@]}"; do
        mkdir -p "$(dirname "$clone")"
        git clone --quiet --no-local --no-checkout "$root" "$clone"
        git -C "$clone" -c advice.detachedHead=false checkout --quiet --detach "$commit"
        echo "[reproducible] building $commit in $clone"
        if ! (unset SOURCE_DATE_EPOCH TUNEWELL_SIGN_PASSWORD
            bash "$clone/scripts/release.sh" "${options[@]}") >"$clone.log" 2>&1; then
            tail -n 30 "$clone.log" >&2
            die "the build in $clone failed (log: $clone.log)"
        fi
    done
    echo "[reproducible] comparing"
    for file in dist/SHA256SUMS build/release-dist/tunewell.exe build/release-dist/TWHelp.chm \
        $(cd "${clones[0]}" && find dist -type f ! -name SHA256SUMS | sort); do
        name=${file#dist/}
        if [ ! -f "${clones[1]}/$file" ]; then
            echo "  DIFFERENT  $name: missing from the second build"
            differ=1
        elif cmp -s "${clones[0]}/$file" "${clones[1]}/$file"; then
            echo "  same       $name $(sha256sum <"${clones[0]}/$file" | cut -c1-16)"
        else
            echo "  DIFFERENT  $name"
            differ=1
        fi
    done
    if ! diff -rq "${clones[0]}/dist" "${clones[1]}/dist" >/dev/null; then
        differ=1
    fi
    echo "[reproducible] two builds of $commit took $((SECONDS - start)) s"
    if [ "$differ" = 0 ]; then
        echo "[reproducible] identical: SHA256SUMS"
        sed 's/^/  /' "${clones[0]}/dist/SHA256SUMS"
        rm -rf "$work"
        return 0
    fi
    echo "[reproducible] the builds differ; both are kept in $work" >&2
    return 1
}

missing=()
for tool in cmake ninja x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
    chmcmd chmls makensis; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# The checks of what ships read it with python3-pefile, on Debian's own
# interpreter (another python3 earlier on the PATH may not see it).
/usr/bin/python3 -c 'import pefile' >/dev/null 2>&1 || missing+=("python3-pefile")
/usr/bin/python3 -c 'import yaml' >/dev/null 2>&1 || missing+=("python3-yaml")
/usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1 || missing+=("python3-jsonschema")
if [ -n "$sign_pfx" ] || [ -n "$attach_dir" ]; then
    command -v osslsigncode >/dev/null 2>&1 || missing+=("osslsigncode")
fi
if [ "$wine_tests" = 1 ]; then
    for tool in wine Xvfb xdotool import; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "release: missing ${missing[*]}; scripts/deps.sh installs them" >&2
    exit 1
fi

cd "$root"
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release: warning: the working tree has uncommitted changes" >&2
fi

if [ "$check_reproducible" = 1 ]; then
    check_reproducible
    exit $?
fi

# Every time stamp in the files is the commit's: the linker's, the help
# file's, the archive's, the manifests' release date.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

sign_options=()
if [ -n "$sign_pfx" ] || [ -n "$attach_dir" ]; then
    setup_signing
    sign_options=(-DTW_SIGN=ON)
else
    # Nothing of an earlier signing in this shell's environment comes in.
    unset TUNEWELL_SIGN_PFX TUNEWELL_SIGN_ATTACH TUNEWELL_SIGN_KEEP TUNEWELL_SIGN_TIMESTAMP_URL
fi

# A fresh tree, so that nothing stale ends up in a release.
echo "[release] configuring $build"
rm -rf "$build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s "${sign_options[@]}" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}

# twfloor: the checks prove on it that they can fail.
targets=(tunewell tw_help tw_packages twfloor)
if [ "$wine_tests" = 1 ]; then
    targets+=(twprobe fakeaudio fakeaudioctl)
fi
# The Windows test kit, from the same tree, so it tests the tunewell.exe that
# ships; tests/kit/CMakeLists.txt packs it as the test command's build does.
targets+=(tw_test_kit)
echo "[release] building ${targets[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
if [ ${#sign_options[@]} -gt 0 ]; then
    verify_signatures
fi

echo "[release] checking what ships"
ctest --test-dir "$build" -L release --output-on-failure
if [ "$wine_tests" = 1 ]; then
    echo "[release] the installer under Wine"
    ctest --test-dir "$build" -R '^e2e\.(install|help_viewer)$' --output-on-failure
fi

setup=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-setup.exe' -print -quit)
portable=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-portable.zip' -print -quit)
if [ -z "$setup" ] || [ -z "$portable" ]; then
    echo "release: the build made no installer or no portable archive" >&2
    exit 1
fi

test_kit=$(find "$build/tests/kit" -maxdepth 1 -name 'tunewell-*-windows-tests.zip' -print -quit)
if [ -z "$test_kit" ]; then
    echo "release: the build made no Windows test kit" >&2
    exit 1
fi

rm -rf "$dist"
mkdir -p "$dist"
cp "$setup" "$portable" "$test_kit" "$dist/"
(cd "$dist" && sha256sum -- *.exe *.zip >SHA256SUMS)
publish_signatures
write_toolchain
write_manifests
echo "[release] done:"
ls -l "$dist"
