#!/usr/bin/env bash
# Proves the release's signing with throw-away certificates made here with
# openssl, for each way to hold the key:
#   pkcs12  a .pfx file with a password, time stamps from a time-stamp
#           authority on the loopback address (tsa_responder.py)
#   token   a key on a SoftHSM2 token (the certificate a file, the key only
#           on the token, as with a hardware token or an HSM), its PIN, and
#           no time stamp (TUNEWELL_SIGN_NO_TIMESTAMP=1)
# sign.sh signs a copy of tunewell.exe and of the installer's helper
# (twsetup.exe), as the build does after their link; sign_plugins.sh signs
# copies of the NSIS plug-ins that an unsigned build of the installer
# carries; makensis packs them all and signs the uninstaller and the
# installer through the installer script's !uninstfinalize and !finalize;
# what setup and the uninstaller unpack is read back out of the installer
# (read_installer.py). Then
#  - the plug-ins signed are exactly those the unsigned installer carries,
#    and the signed installer carries the signed copies, not the system's;
#  - osslsigncode verify accepts the program, the helper, the uninstaller and
#    the installer, and every program and plug-in that setup and the
#    uninstaller carry (and, in the pkcs12 case, their time stamps against
#    the authority's certificate);
#  - each of them, one byte changed after signing, fails verification;
#  - the release checks still pass on the signed program and installer, and
#    find a signature on everything the installer carries;
#  - the signatures, extracted and attached to an unsigned rebuild (release.sh
#    --attach-signatures), give the signed installer byte for byte;
#  - an installer signed without the signed plug-ins (the system's packed)
#    fails the signed release's check on each plug-in, and on nothing else;
#  - the password or PIN is in no log (makensis at its most verbose,
#    osslsigncode's output) and on no command line of any process started
#    (strace records every execve of the signing).
# Then each refusal in the table below fails as it should (no time-stamp
# choice, a PIN in the key's URI, a wrong PIN, a signature without the time
# stamp asked for, a time stamp or a certificate checked against the wrong
# authority), and scripts/release.sh, run in a copy of the tree, refuses
# --sign without a time-stamp choice and stops on a certificate that does not
# verify, leaving no dist/ of an earlier run behind.
#
#   test_signing.sh --exe tunewell.exe --help-file TWHelp.chm --icon ICO
#                   --helper twsetup.exe --zip PORTABLE.zip --version 2.0.0.0 --scratch DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
while [ $# -gt 0 ]; do
    case "$1" in
        --exe) exe=$2 ;;
        --help-file) help_file=$2 ;;
        --icon) icon=$2 ;;
        --helper) helper=$2 ;;
        --zip) zip=$2 ;;
        --version) version=$2 ;;
        --scratch) scratch=$2 ;;
        *) echo "test_signing: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
: "${exe:?--exe}" "${help_file:?--help-file}" "${icon:?--icon}" "${helper:?--helper}" "${zip:?--zip}"
: "${version:?--version}" "${scratch:?--scratch}"
# makensis reads relative paths from the script's folder.
exe=$(realpath "$exe")
help_file=$(realpath "$help_file")
icon=$(realpath "$icon")
helper=$(realpath "$helper")
zip=$(realpath "$zip")
module=/usr/lib/softhsm/libsofthsm2.so

for tool in openssl osslsigncode makensis strace x86_64-w64-mingw32-gcc-posix; do
    command -v "$tool" >/dev/null || { echo "test_signing: $tool is missing" >&2; exit 1; }
done
[ -f "$module" ] || { echo "test_signing: no $module (Debian: softhsm2)" >&2; exit 1; }
/usr/bin/python3 -c 'import PyKCS11, cryptography' 2>/dev/null ||
    { echo "test_signing: python3-pykcs11 or python3-cryptography is missing" >&2; exit 1; }

# Nothing of a signing in the caller's environment (a signed release runs
# this test too) comes in.
unset "${!TUNEWELL_SIGN_@}"

rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(realpath "$scratch")
log=$scratch/setup.log
: >"$log"
failures=0
ok() { echo "ok: $*"; }
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Every command line of every process a step starts, appended to FILE.
traced() { # FILE COMMAND...
    local file=$1
    shift
    strace -f -qq --seccomp-bpf -e trace=execve -s 4096 -A -o "$file" "$@"
}

# --- Throw-away keys, certificates and secrets of this run only -------------
password="tw-$(openssl rand -hex 12) with spaces"
pin="pin-$(openssl rand -hex 8) 42"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tunewell throw-away test" \
    -addext extendedKeyUsage=codeSigning \
    -keyout "$scratch/key.pem" -out "$scratch/cert.pem" >>"$log" 2>&1
TW_PASSWORD=$password openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/test.pfx" -passout env:TW_PASSWORD >>"$log" 2>&1
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tunewell throw-away time stamps" \
    -addext "extendedKeyUsage=critical,timeStamping" \
    -keyout "$scratch/tsa.key" -out "$scratch/tsa.pem" >>"$log" 2>&1

# The token: a SoftHSM2 of this test's own (SOFTHSM2_CONF), the key on it,
# the PIN through a pipe. The key file is removed once it is on the token.
mkdir -p "$scratch/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' \
    "$scratch/tokens" >"$scratch/softhsm2.conf"
export SOFTHSM2_CONF=$scratch/softhsm2.conf
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tunewell throw-away token test" \
    -addext extendedKeyUsage=codeSigning \
    -keyout "$scratch/token-key.pem" -out "$scratch/token-cert.pem" >>"$log" 2>&1
printf '%s' "$pin" | traced "$scratch/setup-exec.trace" /usr/bin/python3 -B "$here/make_test_token.py" \
    --module "$module" --key "$scratch/token-key.pem" --label tw-test --object tw-signing >>"$log" 2>&1
rm -f "$scratch/token-key.pem"
token_key='pkcs11:token=tw-test;object=tw-signing;type=private'

# The time-stamp authority, on a port the system picks; ended at the exit.
tsa_pid=
stop_tsa() { [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null || true; }
trap stop_tsa EXIT
exec {tsa_out}< <(exec /usr/bin/python3 -B "$here/tsa_responder.py" --cert "$scratch/tsa.pem" \
    --key "$scratch/tsa.key" --dir "$scratch/tsa" 2>"$scratch/tsa.log")
tsa_pid=$!
read -r tsa_port <&"$tsa_out" || { cat "$scratch/tsa.log"; echo "test_signing: the time-stamp authority did not start" >&2; exit 1; }
tsa_url=http://127.0.0.1:$tsa_port/

# --- The ways to hold the key ---------------------------------------------------
# Each sets sign.sh's environment (in the subshell the case runs in).
signer_pkcs12() {
    export TUNEWELL_SIGN_PFX=$scratch/test.pfx TUNEWELL_SIGN_PASSWORD=$password
    export TUNEWELL_SIGN_CAFILE=$scratch/cert.pem
    export TUNEWELL_SIGN_TIMESTAMP_URL=$tsa_url TUNEWELL_SIGN_TSA_CAFILE=$scratch/tsa.pem
}
signer_token() {
    export TUNEWELL_SIGN_PKCS11_KEY=$token_key TUNEWELL_SIGN_PKCS11_MODULE=$module
    export TUNEWELL_SIGN_CERT=$scratch/token-cert.pem TUNEWELL_SIGN_PIN=$pin
    export TUNEWELL_SIGN_CAFILE=$scratch/token-cert.pem TUNEWELL_SIGN_NO_TIMESTAMP=1
}

# name, what holds the key, the secret, whether the files are time-stamped
cases=(
    "pkcs12 signer_pkcs12 password stamped"
    "token signer_token pin unstamped"
)

sign_case() { # NAME SIGNER SECRET STAMPED
    local name=$1 signer=$2 secret=$3 stamped=$4 dir=$scratch/$1
    mkdir -p "$dir/kept"
    local case_log=$dir/signing.log exec_log=$dir/exec.trace
    : >"$case_log"
    "$signer"
    export TUNEWELL_SIGN_KEEP=$dir/kept

    # The program and the helper, as the build signs them after their link.
    local program
    cp "$exe" "$dir/tunewell.exe"
    cp "$helper" "$dir/twsetup.exe"
    for program in tunewell.exe twsetup.exe; do
        traced "$exec_log" bash "$here/sign.sh" "$dir/$program" "$program" >>"$case_log" 2>&1 ||
            fail "$name: sign.sh failed on $program (log: $case_log)"
    done

    # The NSIS plug-ins, as the build signs them: an unsigned installer says
    # which the script uses, sign_plugins.sh signs copies of them.
    local nsis_common=(makensis -WX -DVERSION="${version%.*.*}" -DFILE_VERSION="$version"
        -DHELP_FILE="$help_file" -DICON_FILE="$icon")
    local nsis=("${nsis_common[@]}" -DEXE_FILE="$dir/tunewell.exe" -DHELPER_FILE="$dir/twsetup.exe")
    local plugins_dir=$dir/plugins
    mkdir -p "$plugins_dir"
    "${nsis[@]}" -V2 -DOUT_FILE="$plugins_dir/unsigned-setup.exe" "$here/tunewell.nsi" >>"$case_log" 2>&1 ||
        fail "$name: makensis failed on the unsigned installer (log: $case_log)"
    traced "$exec_log" bash "$here/sign_plugins.sh" "$plugins_dir/unsigned-setup.exe" "$plugins_dir/signed" \
        >>"$case_log" 2>&1 || fail "$name: sign_plugins.sh failed (log: $case_log)"
    local plugins=()
    mapfile -t plugins < <(find "$plugins_dir/signed" -maxdepth 1 -name '*.dll' -printf '%f\n' | LC_ALL=C sort)

    # The installer of the signed program and plug-ins; makensis signs the
    # uninstaller and itself.
    local setup=$dir/tunewell-setup.exe
    local signing=(-DSIGN_SCRIPT="$here/sign.sh" -DPLUGINS_DIR="$plugins_dir/signed")
    if traced "$exec_log" "${nsis[@]}" -V4 -DOUT_FILE="$setup" "${signing[@]}" "$here/tunewell.nsi" \
        >>"$case_log" 2>&1; then
        ok "$name: makensis built the installer with the signing steps"
    else
        fail "$name: makensis failed (log: $case_log)"
    fi
    grep -q 'sign.sh.*setup.exe' "$case_log" || fail "$name: makensis did not print its !finalize command"

    # What setup and its uninstaller unpack.
    local unpacked=$dir/unpacked
    /usr/bin/python3 -B "$here/read_installer.py" "$setup" --out "$unpacked" >>"$case_log" 2>&1 ||
        fail "$name: the installer's contents cannot be read (log: $case_log)"

    # Exactly the plug-ins the script uses were signed, and makensis packed
    # those copies, not the system's.
    local used=() carried=() plugin
    mapfile -t used < <(/usr/bin/python3 -B "$here/read_installer.py" "$plugins_dir/unsigned-setup.exe" \
        --plugins "$dir/used-plugins" 2>>"$case_log")
    mapfile -t carried < <(/usr/bin/python3 -B "$here/read_installer.py" "$setup" \
        --plugins "$dir/carried-plugins" 2>>"$case_log")
    if [ ${#plugins[@]} = 0 ]; then
        fail "$name: no plug-in was signed"
    elif [ "${plugins[*]}" != "${used[*]}" ]; then
        fail "$name: the plug-ins signed (${plugins[*]}) are not those the script uses (${used[*]})"
    elif [ "${carried[*]}" != "${used[*]}" ]; then
        fail "$name: the signed installer carries the plug-ins ${carried[*]}, not ${used[*]}"
    else
        ok "$name: the plug-ins the script uses are signed: ${plugins[*]}"
    fi
    for plugin in "${plugins[@]}"; do
        if ! cmp -s "$dir/carried-plugins/$plugin" "$plugins_dir/signed/$plugin"; then
            fail "$name: $plugin in the installer is not the signed copy"
        elif cmp -s "$dir/carried-plugins/$plugin" "$dir/used-plugins/$plugin"; then
            fail "$name: $plugin in the installer is the system's, unsigned"
        else
            ok "$name: $plugin in the installer is the signed copy, not the system's"
        fi
    done

    # Each signed file, and every program and plug-in that setup and the
    # uninstaller carry.
    local -A signed=(
        [tunewell.exe]=$dir/tunewell.exe
        [twsetup.exe]=$dir/twsetup.exe
        [uninstall.exe]=$dir/kept/uninstall.exe
        [installer]=$setup
        [tunewell.exe in the installer]=$unpacked/tunewell.exe
        [twsetup.exe in the installer]=$unpacked/twsetup.exe
        [uninstall.exe in the installer]=$unpacked/uninstall.exe
        [twsetup.exe in the uninstaller]=$unpacked/uninstall/twsetup.exe
    )
    local order=(tunewell.exe twsetup.exe uninstall.exe installer "tunewell.exe in the installer"
        "twsetup.exe in the installer" "uninstall.exe in the installer" "twsetup.exe in the uninstaller")
    local file what spoiled
    while IFS= read -r file; do
        [ "$(LC_ALL=C head -c 2 -- "$file")" = MZ ] || continue
        case "$file" in
            "$unpacked/uninstall/"*) what="${file##*/} in the uninstaller" ;;
            *) what="${file##*/} in the installer" ;;
        esac
        if [ -z "${signed[$what]+set}" ]; then
            signed[$what]=$file
            order+=("$what")
        fi
    done < <(find "$unpacked" -type f | LC_ALL=C sort)
    for what in "${order[@]}"; do
        file=${signed[$what]}
        if [ -f "$file" ] && bash "$here/sign.sh" --verify "$file" >"$dir/verify-${what// /-}.log" 2>&1; then
            if [ "$stamped" = stamped ]; then
                ok "$name: $what verifies, and so does its time stamp"
            else
                ok "$name: $what verifies"
            fi
        else
            fail "$name: $what does not verify (log: $dir/verify-${what// /-}.log)"
        fi
        # One byte of the program's headers area changed after signing.
        if [ -f "$file" ]; then
            spoiled=$dir/spoiled-${what// /-}
            cp "$file" "$spoiled"
            printf '\x5a' | dd of="$spoiled" bs=1 seek=1100 conv=notrunc status=none
            if bash "$here/sign.sh" --verify "$spoiled" >>"$case_log" 2>&1; then
                fail "$name: $what changed after signing still verifies"
            else
                ok "$name: $what changed after signing fails verification"
            fi
        fi
    done
    # The program, the helper, each plug-in, the uninstaller and the installer.
    local signings=$((4 + ${#plugins[@]}))
    if [ "$stamped" = stamped ] && [ ! -s "$scratch/tsa/reply-$signings.tsr" ]; then
        fail "$name: the time-stamp authority did not answer $signings requests"
    fi

    # The release checks hold for the signed files.
    if /usr/bin/python3 -B "$here/check_executable.py" "$dir/tunewell.exe" --icon "$icon" \
        --version "$version" >>"$case_log" 2>&1; then
        ok "$name: the signed tunewell.exe passes the release checks"
    else
        fail "$name: the signed tunewell.exe fails the release checks (log: $case_log)"
    fi
    if /usr/bin/python3 -B "$here/check_packages.py" --zip "$zip" --setup "$setup" --exe "$exe" \
        --help-file "$help_file" --helper "$dir/twsetup.exe" --signed >>"$case_log" 2>&1; then
        ok "$name: the signed installer passes the release checks"
    else
        fail "$name: the signed installer fails the release checks (log: $case_log)"
    fi

    # The published signatures, attached to an unsigned rebuild as
    # release.sh --attach-signatures does, give the same installer byte for
    # byte; no key is used.
    local rebuilt=$dir/rebuilt ca=$TUNEWELL_SIGN_CAFILE
    local rebuild_nsis=("${nsis_common[@]}" -DEXE_FILE="$rebuilt/tunewell.exe"
        -DHELPER_FILE="$rebuilt/twsetup.exe")
    mkdir -p "$rebuilt/signatures"
    for what in tunewell.exe twsetup.exe uninstall.exe setup.exe "${plugins[@]}"; do
        osslsigncode extract-signature -in "$dir/kept/$what" -out "$rebuilt/signatures/$what.sig" \
            >>"$case_log" 2>&1 || fail "$name: the signature of $what cannot be extracted"
    done
    if (unset "${!TUNEWELL_SIGN_@}"
        export TUNEWELL_SIGN_ATTACH=$rebuilt/signatures TUNEWELL_SIGN_KEEP=$rebuilt/kept
        export TUNEWELL_SIGN_CAFILE=$ca
        cp "$exe" "$rebuilt/tunewell.exe" && cp "$helper" "$rebuilt/twsetup.exe" &&
            bash "$here/sign.sh" "$rebuilt/tunewell.exe" tunewell.exe &&
            bash "$here/sign.sh" "$rebuilt/twsetup.exe" twsetup.exe &&
            mkdir -p "$rebuilt/plugins" &&
            "${rebuild_nsis[@]}" -V2 -DOUT_FILE="$rebuilt/plugins/unsigned-setup.exe" \
                "$here/tunewell.nsi" &&
            bash "$here/sign_plugins.sh" "$rebuilt/plugins/unsigned-setup.exe" "$rebuilt/plugins/signed" &&
            "${rebuild_nsis[@]}" -V2 -DOUT_FILE="$rebuilt/tunewell-setup.exe" \
                -DSIGN_SCRIPT="$here/sign.sh" -DPLUGINS_DIR="$rebuilt/plugins/signed" "$here/tunewell.nsi"
    ) >>"$case_log" 2>&1 && cmp -s "$rebuilt/tunewell-setup.exe" "$setup"; then
        ok "$name: the published signatures attached to a rebuild give the signed installer, byte for byte"
    else
        fail "$name: the signatures attached to a rebuild do not give the signed installer (log: $case_log)"
    fi

    # Signed as the release was before its plug-ins were: makensis packs the
    # system's, and the checks of a signed release name each of them.
    local unsigned_plugins=$dir/system-plugins/tunewell-setup.exe
    mkdir -p "$dir/system-plugins"
    TUNEWELL_SIGN_KEEP='' traced "$exec_log" "${nsis[@]}" -V2 -DOUT_FILE="$unsigned_plugins" \
        -DSIGN_SCRIPT="$here/sign.sh" "$here/tunewell.nsi" >>"$case_log" 2>&1 ||
        fail "$name: makensis failed on the installer with the system's plug-ins (log: $case_log)"
    local report expected=()
    report=$(/usr/bin/python3 -B "$here/check_packages.py" --setup "$unsigned_plugins" --exe "$exe" \
        --helper "$dir/twsetup.exe" --signed 2>&1) || true
    for plugin in "${plugins[@]}"; do
        [ ! -f "$unpacked/$plugin" ] || expected+=("FAILED: $plugin in the installer is not signed")
        [ ! -f "$unpacked/uninstall/$plugin" ] || expected+=("FAILED: $plugin in the uninstaller is not signed")
    done
    if [ "$(grep '^FAILED: ' <<<"$report" | LC_ALL=C sort)" = "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ]; then
        ok "$name: with the system's plug-ins, the signed release's check fails on each of them and nothing else"
    else
        fail "$name: with the system's plug-ins, the signed release's check said:"
        sed 's/^/    /' <<<"$report"
    fi
    signings=$((signings + 2))

    local value=${!secret}
    if grep -rqF --include="*.log" -- "$value" "$dir"; then
        fail "$name: the $secret is in a log"
    else
        ok "$name: the $secret is in no log"
    fi
    local lines
    lines=$(grep -c 'execve("[^"]*osslsigncode"' "$exec_log" || true)
    if [ "$lines" -lt "$signings" ]; then
        fail "$name: strace saw $lines osslsigncode command lines, not the $signings signings"
    elif grep -qF -- "$value" "$exec_log"; then
        fail "$name: the $secret is on a command line"
    else
        ok "$name: the $secret is on none of the $(grep -c 'execve(' "$exec_log") command lines, $lines of them osslsigncode's"
    fi
}

for row in "${cases[@]}"; do
    read -r name signer secret stamped <<<"$row"
    echo "--- $name"
    # A subshell: each case's environment stays its own; its failures come
    # back as its exit code.
    if ! (failures=0; sign_case "$name" "$signer" "$secret" "$stamped"; exit "$failures"); then
        failures=$((failures + 1))
    fi
done

# --- Refusals: each must fail, with its reason --------------------------------
# name | sign.sh's environment | what is run | a text of the refusal
probe=$scratch/probe.exe
printf 'int probe(void) { return 0; }\n' >"$scratch/probe.c"
x86_64-w64-mingw32-gcc-posix -nostdlib -Wl,-e,probe -s -o "$probe" "$scratch/probe.c"
cp "$probe" "$scratch/probe-unstamped.exe"
cp "$scratch/pkcs12/tunewell.exe" "$scratch/stamped.exe" 2>/dev/null || true
(signer_token; bash "$here/sign.sh" "$scratch/probe-unstamped.exe" probe.exe >>"$log" 2>&1) ||
    fail "could not sign the probe for the refusals"
refusals=(
    "no time-stamp choice|signer_token; unset TUNEWELL_SIGN_NO_TIMESTAMP|sign probe|TUNEWELL_SIGN_NO_TIMESTAMP=1 to sign without a time stamp"
    "a PIN in the key's URI|signer_token; TUNEWELL_SIGN_PKCS11_KEY=\"\$token_key;pin-value=1234\"|sign probe|never in the URI"
    "a wrong PIN|signer_token; TUNEWELL_SIGN_PIN=wrong-pin|sign probe|could not sign probe.exe with the key on the token"
    "a certificate that is not the token key's|signer_token; TUNEWELL_SIGN_CERT=\$scratch/cert.pem|sign probe|could not sign"
    "no key|signer_token; unset TUNEWELL_SIGN_PKCS11_KEY|sign probe|no key"
    "a signature without the time stamp asked for|signer_token; unset TUNEWELL_SIGN_NO_TIMESTAMP; export TUNEWELL_SIGN_TIMESTAMP_URL=\$tsa_url|verify probe-unstamped|has no time stamp"
    "a time stamp against the wrong authority|signer_pkcs12; TUNEWELL_SIGN_TSA_CAFILE=\$scratch/cert.pem|verify stamped|the time stamp does not verify"
    "a self-signed certificate against the system's authorities|signer_token; unset TUNEWELL_SIGN_CAFILE|verify probe-unstamped|"
)
for row in "${refusals[@]}"; do
    IFS='|' read -r name setting action expected <<<"$row"
    out=$scratch/refusal.log
    rm -f "$scratch/probe-try.exe"
    cp "$probe" "$scratch/probe-try.exe"
    case "$action" in
        "sign probe") run=(bash "$here/sign.sh" "$scratch/probe-try.exe" probe.exe) ;;
        "verify "*) run=(bash "$here/sign.sh" --verify "$scratch/${action#verify }.exe") ;;
    esac
    status=0
    (eval "$setting"; "${run[@]}") >"$out" 2>&1 || status=$?
    if [ "$status" = 0 ]; then
        fail "refused: $name: it passed"
    elif [ -n "$expected" ] && ! grep -qF -- "$expected" "$out"; then
        fail "refused: $name: exit $status, but without \"$expected\":"
        sed 's/^/    /' "$out"
    else
        ok "refused: $name (exit $status)"
    fi
done

# --- scripts/release.sh --sign as a release manager runs it --------------------
# In a copy of the tree's scripts, so that its dist/ is this test's: an
# earlier release is left in dist/ each time, and a failed signing must not
# leave it there.
tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/installer"
cp "$here/../scripts/release.sh" "$tree/scripts/"
cp "$here/sign.sh" "$tree/installer/"
earlier_release() {
    rm -rf "$tree/dist"
    mkdir -p "$tree/dist/winget"
    for file in tunewell-2.0-setup.exe tunewell-2.0-portable.zip SHA256SUMS winget/Tunewell.Tunewell.yaml; do
        echo "an earlier release" >"$tree/dist/$file"
    done
}
# name | arguments | the environment | expected exit code | a text of the
# refusal | what is left of the earlier dist/ (all or none)
runs=(
    "--sign without a time-stamp choice|--sign \"\$scratch/test.pfx\"|TUNEWELL_SIGN_PASSWORD=\"\$password\"|2|--sign needs --timestamp-url URL|all"
    "--sign with a PIN in the key's URI|--sign \"\$token_key;pin-value=4321\" --sign-cert \"\$scratch/token-cert.pem\" --pkcs11-module \"\$module\" --no-timestamp|TUNEWELL_SIGN_PIN=\"\$pin\"|2|never on a command line|all"
    "--sign with a .pfx that does not verify|--sign \"\$scratch/test.pfx\" --no-timestamp|TUNEWELL_SIGN_PASSWORD=\"\$password\"|1|give it with --sign-ca FILE|none"
    "--sign with a token whose certificate does not verify|--sign pkcs11 --no-timestamp|TUNEWELL_SIGN_PKCS11_KEY=\"\$token_key\" TUNEWELL_SIGN_PKCS11_MODULE=\"\$module\" TUNEWELL_SIGN_CERT=\"\$scratch/token-cert.pem\" TUNEWELL_SIGN_PIN=\"\$pin\"|1|give it with --sign-ca FILE|none"
    "--sign with a wrong PIN|--sign \"\$token_key\" --sign-cert \"\$scratch/token-cert.pem\" --pkcs11-module \"\$module\" --no-timestamp --sign-ca \"\$scratch/token-cert.pem\"|TUNEWELL_SIGN_PIN=\"not-\$pin\"|1|could not sign with the key given|none"
)
for row in "${runs[@]}"; do
    IFS='|' read -r name arguments environment expected_status expected left <<<"$row"
    earlier_release
    out=$scratch/release-run.log
    status=0
    (eval "export $environment"; eval "set -- $arguments"
        traced "$scratch/release-exec.trace" bash "$tree/scripts/release.sh" "$@") >"$out" 2>&1 || status=$?
    cat "$out" >>"$scratch/release-runs.log"
    remaining=0
    [ ! -d "$tree/dist" ] || remaining=$(find "$tree/dist" -type f | wc -l)
    if [ "$status" != "$expected_status" ]; then
        fail "release.sh $name: exit $status, not $expected_status:"
        sed 's/^/    /' "$out"
    elif ! grep -qF -- "$expected" "$out"; then
        fail "release.sh $name: no \"$expected\" in what it said:"
        sed 's/^/    /' "$out"
    elif [ "$left" = none ] && [ "$remaining" != 0 ]; then
        fail "release.sh $name: dist/ still holds $remaining file(s) of the earlier release"
    elif [ "$left" = all ] && [ "$remaining" != 4 ]; then
        fail "release.sh $name: a refused command line changed dist/ ($remaining of 4 files left)"
    else
        ok "release.sh $name: exit $status, and dist/ holds $remaining file(s) of the earlier release"
    fi
done
if grep -qF -- "$pin" "$scratch/release-exec.trace" || grep -qF -- "$password" "$scratch/release-exec.trace"; then
    fail "release.sh put the PIN or the password on a command line"
else
    ok "release.sh put neither the PIN nor the password on any of its $(grep -c 'execve(' "$scratch/release-exec.trace") command lines"
fi
if grep -qF -- "$pin" "$scratch/release-runs.log" || grep -qF -- "$password" "$scratch/release-runs.log"; then
    fail "release.sh printed the PIN or the password"
else
    ok "release.sh printed neither the PIN nor the password"
fi
if grep -qF -- "$pin" "$scratch/setup-exec.trace"; then
    fail "the token's PIN is on a command line of its set-up"
fi

if [ "$failures" != 0 ]; then
    echo "signing: $failures problem(s); logs in $scratch"
    exit 1
fi
echo "signing: the program, the helper, NSIS's plug-ins (each also as setup and the uninstaller carry it), the uninstaller and the installer verify, signed from a .pfx and from a token; every refusal as it should be, and no password or PIN in sight"
