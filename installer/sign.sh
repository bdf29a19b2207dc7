#!/usr/bin/env bash
# Signs one Windows executable in place with osslsigncode (Authenticode,
# SHA-256), or checks a signature. scripts/release.sh --sign runs it on
# tunewell.exe after the link, and makensis runs it on the uninstaller
# (!uninstfinalize) and on the installer (!finalize).
#
#   sign.sh FILE NAME         sign FILE; NAME names it for the copies below
#   sign.sh --verify FILE     check FILE's signature and chain
#
# Everything else comes from the environment, so that nothing secret is ever
# on a command line (makensis prints its !finalize commands, ps shows them):
#   TUNEWELL_SIGN_PFX            the certificate and key (PKCS#12)
#   TUNEWELL_SIGN_PASSWORD       its password; reaches osslsigncode through
#                                -readpass on a pipe
#   TUNEWELL_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (optional: no
#                                time stamp without it)
#   TUNEWELL_SIGN_KEEP           a folder: a copy of each signed file is kept
#                                there as NAME (the uninstaller otherwise only
#                                exists inside the installer)
#   TUNEWELL_SIGN_ATTACH         a folder of published signatures, NAME.sig:
#                                attach those instead of signing (a rebuild
#                                compared against a signed release)
#   TUNEWELL_SIGN_CAFILE         the certificates --verify trusts (default:
#                                the system's)
#
# Written for Debian 12's osslsigncode 2.5 and what later versions keep.
set -euo pipefail

die() {
    echo "sign: $*" >&2
    exit 1
}

command -v osslsigncode >/dev/null 2>&1 || die "osslsigncode is missing; scripts/deps.sh installs it"

if [ "${1:-}" = "--verify" ]; then
    [ $# -eq 2 ] || die "usage: sign.sh --verify FILE"
    ca=()
    if [ -n "${TUNEWELL_SIGN_CAFILE:-}" ]; then
        ca=(-CAfile "$TUNEWELL_SIGN_CAFILE")
    fi
    # 2.5 prints "Succeeded" and exits 0 only when the digest, the signature
    # and the chain all hold.
    exec osslsigncode verify "${ca[@]}" -in "$2"
fi

[ $# -eq 2 ] || die "usage: sign.sh FILE NAME (or --verify FILE)"
file=$1
name=$2
[ -f "$file" ] || die "no file $file"
signed=$file.signing
rm -f "$signed"

if [ -n "${TUNEWELL_SIGN_ATTACH:-}" ]; then
    signature=$TUNEWELL_SIGN_ATTACH/$name.sig
    [ -f "$signature" ] || die "no signature $signature"
    # attach-signature checks the signature's chain, against the same
    # certificates as --verify.
    ca=()
    if [ -n "${TUNEWELL_SIGN_CAFILE:-}" ]; then
        ca=(-CAfile "$TUNEWELL_SIGN_CAFILE")
    fi
    osslsigncode attach-signature "${ca[@]}" -sigin "$signature" -in "$file" -out "$signed" >/dev/null ||
        die "could not attach $signature to $name"
else
    [ -n "${TUNEWELL_SIGN_PFX:-}" ] || die "TUNEWELL_SIGN_PFX names no certificate"
    [ -f "$TUNEWELL_SIGN_PFX" ] || die "no certificate $TUNEWELL_SIGN_PFX"
    timestamp=()
    if [ -n "${TUNEWELL_SIGN_TIMESTAMP_URL:-}" ]; then
        timestamp=(-ts "$TUNEWELL_SIGN_TIMESTAMP_URL")
    fi
    # The password goes through a pipe that only osslsigncode reads: a
    # process substitution, /dev/fd/N. printf is bash's own, so the password
    # is on no process's command line. A certificate without a password
    # needs none (osslsigncode refuses to read an empty one).
    if [ -n "${TUNEWELL_SIGN_PASSWORD:-}" ]; then
        osslsigncode sign -pkcs12 "$TUNEWELL_SIGN_PFX" \
            -readpass <(printf '%s' "$TUNEWELL_SIGN_PASSWORD") \
            -h sha256 -n Tunewell "${timestamp[@]}" \
            -in "$file" -out "$signed" >/dev/null || die "could not sign $name"
    else
        osslsigncode sign -pkcs12 "$TUNEWELL_SIGN_PFX" \
            -h sha256 -n Tunewell "${timestamp[@]}" \
            -in "$file" -out "$signed" >/dev/null || die "could not sign $name"
    fi
fi
mv -f "$signed" "$file"

if [ -n "${TUNEWELL_SIGN_KEEP:-}" ]; then
    mkdir -p "$TUNEWELL_SIGN_KEEP"
    cp -f "$file" "$TUNEWELL_SIGN_KEEP/$name"
fi
echo "sign: $name signed"
