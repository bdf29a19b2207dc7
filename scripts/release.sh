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
#   TOOLCHAIN.txt                    the commit, its time and the versions of
#                                    the tools that made the files
#   winget/, scoop/tunewell.json     the package managers' manifests
#   signatures/                      with --sign: each signature on its own
#   SHA256SUMS                       the checksum of every other file here
#
# dist/ holds only a release that passed every check: a run first removes the
# dist/ of an earlier run, makes the files in build/release-dist/dist and
# moves them into place at the very end. After a failure there is no dist/.
#
# The checks: the help file's contents, the program's hardening, version
# information and icon, the packages' contents (installer/check_*.py, on
# python3-pefile), the signatures (with --sign) and the manifests
# (installer/check_manifests.py). With --wine, also all the installer's
# whole-program tests under Wine (tests/e2e/test_install*.sh: install,
# update, start, remove, what holds the files, the refusals, the sign-in
# choice, the tests' installer; and Help from the installed program).
#
# The files are reproducible: every time in them is the commit's
# (SOURCE_DATE_EPOCH), so two builds of one commit give the same SHA256SUMS.
#
#   scripts/release.sh [OPTIONS]     JOBS sets the parallelism (default 2)
#     --wine                 also run all the installer's tests under Wine
#     --home-page URL        the project's home page: the installer's link in
#                            Settings > Apps and the manifests' PublisherUrl,
#                            PackageUrl, Scoop's homepage and checkver.url
#                            (default: the placeholder
#                            https://tunewell.example.org/)
#     --url-base URL         where the files will be downloaded from, for the
#                            manifests; "$version" stands for the version
#                            (default: the placeholder
#                            https://tunewell.example.org/download/$version)
#     --release-notes-url URL  the release notes, for winget
#     --license NAME         the licence the manifests name (default Proprietary)
#     A warning lists every placeholder URL left in the installer or the
#     manifests.
#
#     --sign FILE.pfx        sign tunewell.exe, the installer's helper
#                            (twsetup.exe), the NSIS plug-ins the installer
#                            carries (System.dll, nsDialogs.dll), the
#                            uninstaller and the installer with the
#                            certificate and key of a PKCS#12 file; its
#                            password comes from the environment variable
#                            TUNEWELL_SIGN_PASSWORD
#     --sign pkcs11:URI      sign with a key on a PKCS#11 token or HSM (an
#                            RFC 7512 URI without the PIN); the PIN comes from
#                            the environment variable TUNEWELL_SIGN_PIN
#     --sign pkcs11          the same, the URI from TUNEWELL_SIGN_PKCS11_KEY
#     --sign-cert FILE       with a key on a token: its certificate and chain
#                            (or TUNEWELL_SIGN_CERT)
#     --pkcs11-module FILE   with a key on a token: the token's PKCS#11 module
#                            (or TUNEWELL_SIGN_PKCS11_MODULE)
#     --timestamp-url URL    an RFC 3161 time-stamp server; --sign needs it,
#     --no-timestamp         or this: sign without a time stamp (the
#                            signatures stop validating when the
#                            certificate expires)
#     --sign-ca FILE         the certificates the signatures are verified
#                            against (default: the system's; a self-signed or
#                            private certificate needs its own here)
#     --timestamp-ca FILE    the certificates the time stamps are verified
#                            against (default: the system's)
#     Signing starts by signing and verifying a small probe, before the build:
#     a key, PIN, certificate or time-stamp server that does not work stops
#     the release at once (and a token sees a wrong PIN once, not three times).
#     --attach-signatures DIR  attach a signed release's published
#                            signatures instead of signing: rebuilds that
#                            release byte for byte
#     --check-reproducible   build twice from clean clones of HEAD in two
#                            folders and compare every file
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release-dist
dist=$root/dist
# The release is made here and moved to dist/ once everything passed.
stage=$build/dist
jobs=${JOBS:-2}
wine_tests=0
# The placeholders until the project publishes its own: the installer
# script's home page and a download folder under it.
TW_DEFAULT_HOME_PAGE='https://tunewell.example.org/'
TW_DEFAULT_URL_BASE='https://tunewell.example.org/download/$version'
home_page=
url_base=$TW_DEFAULT_URL_BASE
release_notes_url=
license=Proprietary
sign_key=
# What a signed release signs, by the names of their published signatures
# (NAME.sig); and the NSIS plug-ins the installer carries, which the build
# finds out (signed_plugins).
signed_names=(tunewell.exe twsetup.exe uninstall.exe setup.exe)
sign_ca=
timestamp_url=
timestamp_ca=
no_timestamp=0
sign_cert=${TUNEWELL_SIGN_CERT:-}
pkcs11_module=${TUNEWELL_SIGN_PKCS11_MODULE:-}
attach_dir=
check_reproducible=0

usage_error() {
    echo "release: $*" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    arg=$1
    case "$arg" in
        --home-page | --url-base | --release-notes-url | --license | --sign | --sign-cert | \
            --pkcs11-module | --timestamp-url | --timestamp-ca | --sign-ca | --attach-signatures)
            [ $# -ge 2 ] || usage_error "$arg needs a value (see --help)"
            ;;
    esac
    case "$arg" in
        --wine) wine_tests=1 ;;
        --home-page) home_page=$2; shift ;;
        --url-base) url_base=$2; shift ;;
        --release-notes-url) release_notes_url=$2; shift ;;
        --license) license=$2; shift ;;
        --sign)
            case "$2" in
                pkcs11) sign_key=${TUNEWELL_SIGN_PKCS11_KEY:-}
                    [ -n "$sign_key" ] ||
                        usage_error "--sign pkcs11 takes the key's URI from TUNEWELL_SIGN_PKCS11_KEY, which is not set" ;;
                pkcs11:*) sign_key=$2 ;;
                *) sign_key=$(realpath -- "$2") ;;
            esac
            shift
            ;;
        --sign-cert) sign_cert=$2; shift ;;
        --pkcs11-module) pkcs11_module=$2; shift ;;
        --timestamp-url) timestamp_url=$2; shift ;;
        --no-timestamp) no_timestamp=1 ;;
        --timestamp-ca) timestamp_ca=$(realpath -- "$2"); shift ;;
        --sign-ca) sign_ca=$(realpath -- "$2"); shift ;;
        --attach-signatures) attach_dir=$(realpath -- "$2"); shift ;;
        --check-reproducible) check_reproducible=1 ;;
        -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) usage_error "unknown option $arg (see --help)" ;;
    esac
    shift
done

# The home page goes into the installer script as a makensis define, inside
# a quoted string: only the characters of a plain URL, none that NSIS reads
# as a variable ($), an escape or the string's end.
plain_url='^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/+,=:@!&()*-]*)?$'
if [ -n "$home_page" ] && ! [[ $home_page =~ $plain_url ]]; then
    usage_error "--home-page $home_page is not a plain http(s) URL (letters, digits and - . _ ~ % / + , = : @ ! & ( ) * only)"
fi
if [ -n "$sign_key" ] && [ -n "$attach_dir" ]; then
    usage_error "--sign and --attach-signatures exclude each other"
fi
if [ -n "$sign_key" ]; then
    if [ -z "$timestamp_url" ] && [ "$no_timestamp" = 0 ]; then
        usage_error "--sign needs --timestamp-url URL, an RFC 3161 time-stamp server; or --no-timestamp to sign without a time stamp, knowing that the signatures then stop validating when the certificate expires"
    fi
    if [ -n "$timestamp_url" ] && [ "$no_timestamp" = 1 ]; then
        usage_error "--timestamp-url and --no-timestamp exclude each other"
    fi
    case "$sign_key" in
        pkcs11:*)
            case "${sign_key,,}" in
                *pin-value=*) usage_error "the key's URI holds a PIN: give the PIN in TUNEWELL_SIGN_PIN, never on a command line" ;;
            esac
            [ -n "$sign_cert" ] || usage_error "a key on a token needs its certificate: --sign-cert FILE (or TUNEWELL_SIGN_CERT)"
            [ -n "$pkcs11_module" ] || usage_error "a key on a token needs the token's PKCS#11 module: --pkcs11-module FILE (or TUNEWELL_SIGN_PKCS11_MODULE)"
            sign_cert=$(realpath -- "$sign_cert")
            pkcs11_module=$(realpath -- "$pkcs11_module")
            ;;
    esac
elif [ -n "$timestamp_url" ] || [ "$no_timestamp" = 1 ]; then
    usage_error "--timestamp-url and --no-timestamp go with --sign"
fi

die() {
    echo "release: $*" >&2
    exit 1
}

# --- Signing (--sign, --attach-signatures) ----------------------------------
# installer/sign.sh does the signing for the build: a probe before it,
# tunewell.exe and the installer's helper (twsetup.exe) after their link,
# copies of the NSIS plug-ins the installer carries (installer/
# sign_plugins.sh) before makensis packs them, the uninstaller and the
# installer inside makensis. It takes everything from the
# environment, so that the password or the PIN is on no command line; it
# keeps a copy of each signed file in $build/signed.
setup_signing() {
    unset TUNEWELL_SIGN_PFX TUNEWELL_SIGN_PKCS11_KEY TUNEWELL_SIGN_CERT TUNEWELL_SIGN_PKCS11_MODULE \
        TUNEWELL_SIGN_ATTACH TUNEWELL_SIGN_TIMESTAMP_URL TUNEWELL_SIGN_NO_TIMESTAMP \
        TUNEWELL_SIGN_CAFILE TUNEWELL_SIGN_TSA_CAFILE
    export TUNEWELL_SIGN_KEEP=$build/signed
    if [ -n "$sign_ca" ]; then
        export TUNEWELL_SIGN_CAFILE=$sign_ca
    fi
    if [ -n "$timestamp_ca" ]; then
        export TUNEWELL_SIGN_TSA_CAFILE=$timestamp_ca
    fi
    if [ -n "$attach_dir" ]; then
        local name
        for name in "${signed_names[@]}"; do
            [ -f "$attach_dir/$name.sig" ] || die "no signature $attach_dir/$name.sig"
        done
        export TUNEWELL_SIGN_ATTACH=$attach_dir
        echo "[release] attaching the signatures in $attach_dir"
        return
    fi
    local what
    case "$sign_key" in
        pkcs11:*)
            [ -f "$sign_cert" ] || die "no certificate $sign_cert"
            [ -f "$pkcs11_module" ] || die "no PKCS#11 module $pkcs11_module"
            if [ -z "${TUNEWELL_SIGN_PIN+set}" ]; then
                echo "release: TUNEWELL_SIGN_PIN is not set: no PIN is given to the token" >&2
            fi
            export TUNEWELL_SIGN_PKCS11_KEY=$sign_key TUNEWELL_SIGN_CERT=$sign_cert \
                TUNEWELL_SIGN_PKCS11_MODULE=$pkcs11_module
            export TUNEWELL_SIGN_PIN=${TUNEWELL_SIGN_PIN:-}
            what="the key $sign_key (module $pkcs11_module, certificate $sign_cert)"
            ;;
        *)
            [ -f "$sign_key" ] || die "no certificate $sign_key"
            if [ -z "${TUNEWELL_SIGN_PASSWORD+set}" ]; then
                echo "release: TUNEWELL_SIGN_PASSWORD is not set: the certificate's password is taken as empty" >&2
            fi
            export TUNEWELL_SIGN_PFX=$sign_key
            export TUNEWELL_SIGN_PASSWORD=${TUNEWELL_SIGN_PASSWORD:-}
            what=$sign_key
            ;;
    esac
    if [ -n "$timestamp_url" ]; then
        export TUNEWELL_SIGN_TIMESTAMP_URL=$timestamp_url
        what="$what, time stamps from $timestamp_url"
    else
        export TUNEWELL_SIGN_NO_TIMESTAMP=1
        what="$what, without time stamps (--no-timestamp)"
    fi
    echo "[release] signing with $what"
}

# Before the build: sign a probe (a program of a few instructions) and verify
# it, so that a key, PIN, certificate or time-stamp server that does not work
# stops the release in seconds rather than after the build, and a token sees
# a wrong PIN once.
try_signing() {
    local probe=$build/signing-probe
    mkdir -p "$probe"
    printf 'int probe(void) { return 0; }\n' >"$probe/probe.c"
    x86_64-w64-mingw32-gcc-posix -nostdlib -Wl,-e,probe -s -o "$probe/probe.exe" "$probe/probe.c" \
        >"$probe/build.log" 2>&1 || {
        cat "$probe/build.log" >&2
        die "could not build the signing probe"
    }
    echo "[release] signing a probe first"
    if ! TUNEWELL_SIGN_KEEP='' bash "$root/installer/sign.sh" "$probe/probe.exe" probe.exe \
        >"$probe/sign.log" 2>&1; then
        cat "$probe/sign.log" >&2
        die "could not sign with the key given (log above); nothing was built"
    fi
    if ! bash "$root/installer/sign.sh" --verify "$probe/probe.exe" >"$probe/verify.log" 2>&1; then
        cat "$probe/verify.log" >&2
        die "a signature made with this certificate does not verify (log above); nothing was built. A self-signed or privately issued certificate verifies only against its own authority: give it with --sign-ca FILE"
    fi
    echo "  the probe's signature verifies"
}

# The NSIS plug-ins the build signed (installer/sign_plugins.sh), by name.
signed_plugins() {
    find "$build/installer/plugins/signed" -maxdepth 1 -type f -name '*.dll' -printf '%f\n' |
        LC_ALL=C sort
}

# osslsigncode verify on the signed files, and on every program and plug-in
# the installer and its uninstaller carry, as setup and uninstall unpack
# them: read out of the installer (installer/read_installer.py). A plug-in
# makensis took from the system's folder instead of the signed copies has no
# signature and fails here.
verify_signatures() {
    local setup_file file name log=$build/verify.log unpacked=$build/unpacked
    local files=() carried=() plugins=()
    setup_file=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-setup.exe' -print -quit)
    [ -n "$setup_file" ] || die "the build made no installer"
    rm -rf "$unpacked"
    /usr/bin/python3 -B "$root/installer/read_installer.py" "$setup_file" --out "$unpacked" \
        >"$log" 2>&1 || {
        cat "$log" >&2
        die "could not read what the installer carries"
    }
    mapfile -t plugins < <(signed_plugins)
    [ ${#plugins[@]} -gt 0 ] || die "the build signed no NSIS plug-in (installer/plugins/signed is empty)"
    for name in "${plugins[@]}"; do
        [ -f "$unpacked/$name" ] || [ -f "$unpacked/uninstall/$name" ] ||
            die "the installer carries no $name, which the build signed"
    done
    # Every Windows program or DLL carried (the files that begin with "MZ").
    mapfile -t carried < <(find "$unpacked" -type f | LC_ALL=C sort)
    for file in "${carried[@]}"; do
        if [ "$(LC_ALL=C head -c 2 -- "$file")" = MZ ]; then
            files+=("$file")
        fi
    done
    echo "[release] verifying the signatures"
    for file in "$build/tunewell.exe" "$TUNEWELL_SIGN_KEEP/uninstall.exe" "$setup_file" "${files[@]}"; do
        if ! bash "$root/installer/sign.sh" --verify "$file" >"$log" 2>&1; then
            cat "$log" >&2
            die "the signature of $file does not verify"
        fi
        echo "  ${file#"$build/"}: signature verified"
    done
}

# Each signature on its own (a PKCS#7 file), so that anyone who rebuilds the
# release can attach them to their own unsigned files and compare.
publish_signatures() {
    [ -n "${TUNEWELL_SIGN_KEEP:-}" ] || return 0
    local name names=()
    mapfile -t names < <(signed_plugins)
    names=("${signed_names[@]}" "${names[@]}")
    mkdir -p "$stage/signatures"
    for name in "${names[@]}"; do
        osslsigncode extract-signature -in "$TUNEWELL_SIGN_KEEP/$name" \
            -out "$stage/signatures/$name.sig" >/dev/null ||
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
    } >"$stage/TOOLCHAIN.txt"
}

# --- The package managers' manifests -----------------------------------------
write_manifests() {
    local setup_file portable_file home=("--home-page" "${home_page:-$TW_DEFAULT_HOME_PAGE}")
    setup_file=$(find "$stage" -maxdepth 1 -name 'tunewell-*-setup.exe' -print -quit)
    portable_file=$(find "$stage" -maxdepth 1 -name 'tunewell-*-portable.zip' -print -quit)
    echo "[release] writing the winget and Scoop manifests"
    /usr/bin/python3 -B "$root/installer/make_manifests.py" --exe "$build/tunewell.exe" \
        --setup "$setup_file" --zip "$portable_file" --nsi "$root/installer/tunewell.nsi" \
        --url-base "$url_base" --license "$license" --release-notes-url "$release_notes_url" \
        "${home[@]}" --out "$stage"
    # The check also lists every placeholder URL left, the installer's home
    # page among them.
    /usr/bin/python3 -B "$root/installer/check_manifests.py" --winget "$stage/winget" \
        --scoop "$stage/scoop/tunewell.json" --files "$stage" \
        --nsi "$root/installer/tunewell.nsi" --installer-home-page "${home[1]}" \
        >"$build/manifests.log" 2>"$build/placeholders.log" || {
        cat "$build/manifests.log" "$build/placeholders.log" >&2
        die "the manifests are not right"
    }
}

# SHA256SUMS: the checksum of every other file of the release, by its path
# in dist/ (winget/..., scoop/..., signatures/...), in a fixed order.
write_checksums() {
    local files=()
    mapfile -t files < <(cd "$stage" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)
    (cd "$stage" && sha256sum -- "${files[@]}" >SHA256SUMS)
    (cd "$stage" && sha256sum --quiet --strict -c SHA256SUMS) || die "SHA256SUMS does not check"
}

# A failed run says that it left no release behind.
on_exit() {
    local status=$?
    if [ "$status" != 0 ]; then
        echo "release: failed; dist/ holds no release (the earlier one was removed at the start; what this run made is in $build)" >&2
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
    if [ -n "$home_page" ]; then
        options+=(--home-page "$home_page")
    fi
    if [ -n "$release_notes_url" ]; then
        options+=(--release-notes-url "$release_notes_url")
    fi
    for clone in "${clones[@]}"; do
        mkdir -p "$(dirname "$clone")"
        git clone --quiet --no-local --no-checkout "$root" "$clone"
        git -C "$clone" -c advice.detachedHead=false checkout --quiet --detach "$commit"
        echo "[reproducible] building $commit in $clone"
        if ! (unset SOURCE_DATE_EPOCH "${!TUNEWELL_SIGN_@}"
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
if [ -n "$sign_key" ] || [ -n "$attach_dir" ]; then
    command -v osslsigncode >/dev/null 2>&1 || missing+=("osslsigncode")
fi
if [ -n "$sign_key" ]; then
    # The probe signed before the build.
    command -v x86_64-w64-mingw32-gcc-posix >/dev/null 2>&1 ||
        missing+=("x86_64-w64-mingw32-gcc-posix")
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

# From here on dist/ holds no release: the files of an earlier run would look
# current beside a run that failed.
rm -rf "$dist"
trap on_exit EXIT

# A fresh tree, so that nothing stale ends up in a release.
rm -rf "$build"
mkdir -p "$build"

sign_options=()
if [ -n "$sign_key" ] || [ -n "$attach_dir" ]; then
    setup_signing
    sign_options=(-DTW_SIGN=ON)
    if [ -n "$sign_key" ]; then
        try_signing
    fi
else
    # Nothing of an earlier signing in this shell's environment comes in.
    unset TUNEWELL_SIGN_PFX TUNEWELL_SIGN_PKCS11_KEY TUNEWELL_SIGN_ATTACH TUNEWELL_SIGN_KEEP \
        TUNEWELL_SIGN_TIMESTAMP_URL TUNEWELL_SIGN_NO_TIMESTAMP
fi
if [ -n "$home_page" ]; then
    sign_options+=("-DTW_HOME_PAGE=$home_page")
fi

echo "[release] configuring $build"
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
    # The tests' installer too (installer/seam/, never signed), for what
    # Wine cannot show.
    targets+=(twprobe fakeaudio fakeaudioctl tw_seam_setup)
fi
# The Windows test kit, from the same tree, so it tests the tunewell.exe that
# ships; tests/kit/CMakeLists.txt packs it as the test command's build does.
targets+=(tw_test_kit)
echo "[release] building ${targets[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
if [ -n "$sign_key" ] || [ -n "$attach_dir" ]; then
    verify_signatures
fi

echo "[release] checking what ships"
ctest --test-dir "$build" -L release --output-on-failure
if [ "$wine_tests" = 1 ]; then
    # Every installer test (e2e.install, e2e.install_*) and Help from the
    # installed program; one that skips (a piece not built) fails the run,
    # since it did not test what --wine promises.
    echo "[release] the installer under Wine"
    ctest --test-dir "$build" -R '^e2e\.(install(_[a-z_]+)?|help_viewer)$' --no-tests=error \
        --output-on-failure 2>&1 | tee "$build/wine-tests.log"
    if grep -qF '***Skipped' "$build/wine-tests.log"; then
        die "an installer test under Wine was skipped (log: $build/wine-tests.log)"
    fi
fi

setup=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-setup.exe' -print -quit)
portable=$(find "$build/installer" -maxdepth 1 -name 'tunewell-*-portable.zip' -print -quit)
if [ -z "$setup" ] || [ -z "$portable" ]; then
    die "the build made no installer or no portable archive"
fi

test_kit=$(find "$build/tests/kit" -maxdepth 1 -name 'tunewell-*-windows-tests.zip' -print -quit)
if [ -z "$test_kit" ]; then
    die "the build made no Windows test kit"
fi

mkdir -p "$stage"
cp "$setup" "$portable" "$test_kit" "$stage/"
publish_signatures
write_toolchain
write_manifests
write_checksums
# Everything passed: the release goes into place in one move.
mv "$stage" "$dist"
echo "[release] done:"
(cd "$dist" && find . -type f -printf '%P\t%s bytes\n' | LC_ALL=C sort)
if [ -s "$build/placeholders.log" ]; then
    echo
    cat "$build/placeholders.log" >&2
fi
