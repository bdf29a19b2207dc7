#!/usr/bin/env bash
# Proves the release's signing with a throw-away certificate made here with
# openssl: sign.sh signs a copy of tunewell.exe, makensis signs the
# uninstaller and the installer through the installer script's
# !uninstfinalize and !finalize, and then
#  - osslsigncode verify accepts all three;
#  - each of them, one byte changed after signing, fails verification;
#  - the release checks still pass on the signed program and installer;
#  - the password is in no log (makensis at its most verbose, osslsigncode's
#    output) and on no osslsigncode command line (a stand-in on the PATH
#    records each one before running the real osslsigncode).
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

for tool in openssl osslsigncode makensis; do
    command -v "$tool" >/dev/null || { echo "test_signing: $tool is missing" >&2; exit 1; }
done

rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/kept"
log=$scratch/log.txt
: >"$log"
failures=0
ok() { echo "ok: $*"; }
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The throw-away certificate, its key and a password of this run only.
password="tw-$(openssl rand -hex 12) with spaces"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tunewell throw-away test" \
    -addext extendedKeyUsage=codeSigning \
    -keyout "$scratch/key.pem" -out "$scratch/cert.pem" >>"$log" 2>&1
TW_PASSWORD=$password openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/test.pfx" -passout env:TW_PASSWORD >>"$log" 2>&1

# Every osslsigncode command line goes through this stand-in.
real_osslsigncode=$(command -v osslsigncode)
cat >"$scratch/bin/osslsigncode" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$scratch/command-lines.txt"
exec "$real_osslsigncode" "\$@"
EOF
chmod +x "$scratch/bin/osslsigncode"
export PATH="$scratch/bin:$PATH"

export TUNEWELL_SIGN_PFX=$scratch/test.pfx
export TUNEWELL_SIGN_PASSWORD=$password
export TUNEWELL_SIGN_KEEP=$scratch/kept
export TUNEWELL_SIGN_CAFILE=$scratch/cert.pem
unset TUNEWELL_SIGN_TIMESTAMP_URL TUNEWELL_SIGN_ATTACH

# The program, as the build signs it after its link.
cp "$exe" "$scratch/tunewell.exe"
bash "$here/sign.sh" "$scratch/tunewell.exe" tunewell.exe >>"$log" 2>&1 || fail "sign.sh failed"

# The installer of the signed program; makensis signs the uninstaller and itself.
setup=$scratch/tunewell-setup.exe
if makensis -V4 -WX -DVERSION="${version%.*.*}" -DFILE_VERSION="$version" \
    -DEXE_FILE="$scratch/tunewell.exe" -DHELP_FILE="$help_file" -DICON_FILE="$icon" \
    -DHELPER_FILE="$helper" -DOUT_FILE="$setup" -DSIGN_SCRIPT="$here/sign.sh" "$here/tunewell.nsi" >>"$log" 2>&1; then
    ok "makensis built the installer with the signing steps"
else
    fail "makensis failed (log: $log)"
fi
grep -q 'sign.sh.*setup.exe' "$log" || fail "makensis did not print its !finalize command"

declare -A signed=(
    [tunewell.exe]=$scratch/tunewell.exe
    [uninstall.exe]=$scratch/kept/uninstall.exe
    [installer]=$setup
)
for name in tunewell.exe uninstall.exe installer; do
    file=${signed[$name]}
    if [ -f "$file" ] && bash "$here/sign.sh" --verify "$file" >>"$log" 2>&1; then
        ok "$name verifies"
    else
        fail "$name does not verify"
    fi
    # One byte of the program's headers area changed after signing.
    if [ -f "$file" ]; then
        spoiled=$scratch/spoiled-$name
        cp "$file" "$spoiled"
        printf '\x5a' | dd of="$spoiled" bs=1 seek=1100 conv=notrunc status=none
        if bash "$here/sign.sh" --verify "$spoiled" >>"$log" 2>&1; then
            fail "$name changed after signing still verifies"
        else
            ok "$name changed after signing fails verification"
        fi
    fi
done

# The release checks hold for the signed files.
if /usr/bin/python3 -B "$here/check_executable.py" "$scratch/tunewell.exe" --icon "$icon" \
    --version "$version" >>"$log" 2>&1; then
    ok "the signed tunewell.exe passes the release checks"
else
    fail "the signed tunewell.exe fails the release checks (log: $log)"
fi
if /usr/bin/python3 -B "$here/check_packages.py" --zip "$zip" --setup "$setup" --exe "$exe" \
    --help-file "$help_file" >>"$log" 2>&1; then
    ok "the signed installer passes the release checks"
else
    fail "the signed installer fails the release checks (log: $log)"
fi

if grep -qF -- "$password" "$log"; then
    fail "the password is in the log"
else
    ok "the password is in no log"
fi
if [ ! -s "$scratch/command-lines.txt" ]; then
    fail "osslsigncode never ran"
elif grep -qF -- "$password" "$scratch/command-lines.txt"; then
    fail "the password is on an osslsigncode command line"
else
    ok "the password is on none of $(wc -l <"$scratch/command-lines.txt") osslsigncode command lines"
fi

if [ "$failures" != 0 ]; then
    echo "signing: $failures problem(s); log: $log"
    exit 1
fi
echo "signing: three signatures that verify, and no password in sight"
