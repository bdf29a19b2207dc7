#!/usr/bin/env bash
# Signs one Windows executable in place with osslsigncode (Authenticode,
# SHA-256), or checks a signature. scripts/release.sh --sign runs it on a
# probe before the build, on tunewell.exe after its link, and makensis runs
# it on the uninstaller (!uninstfinalize) and on the installer (!finalize).
#
#   sign.sh FILE NAME         sign FILE; NAME names it for the copies below
#   sign.sh --verify FILE     check FILE's signature and chain (and its time
#                             stamp, when signing asks for one)
#
# Everything else comes from the environment, so that nothing secret is ever
# on a command line (makensis prints its !finalize commands, ps shows them).
# The key, one of:
#   TUNEWELL_SIGN_PFX            a certificate and key in a PKCS#12 file
#   TUNEWELL_SIGN_PKCS11_KEY     a key on a PKCS#11 token or HSM: its RFC 7512
#                                URI (pkcs11:token=...;object=...), never with
#                                the PIN in it
# For a key on a token:
#   TUNEWELL_SIGN_CERT           the certificate and its chain (PEM or DER)
#   TUNEWELL_SIGN_PKCS11_MODULE  the token's PKCS#11 module (a .so file)
#   TUNEWELL_SIGN_PKCS11_ENGINE  OpenSSL's PKCS#11 engine (optional: the one
#                                osslsigncode finds itself, Debian's
#                                libengine-pkcs11-openssl)
# The secret, which reaches osslsigncode through -readpass on a pipe:
#   TUNEWELL_SIGN_PASSWORD       the PKCS#12 file's password
#   TUNEWELL_SIGN_PIN            the token's PIN
# The time stamp, one of the two required to sign:
#   TUNEWELL_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server
#   TUNEWELL_SIGN_NO_TIMESTAMP=1 sign without a time stamp: the signatures
#                                stop validating when the certificate expires
# And:
#   TUNEWELL_SIGN_KEEP           a folder: a copy of each signed file is kept
#                                there as NAME (the uninstaller otherwise only
#                                exists inside the installer)
#   TUNEWELL_SIGN_ATTACH         a folder of published signatures, NAME.sig:
#                                attach those instead of signing (a rebuild
#                                compared against a signed release)
#   TUNEWELL_SIGN_CAFILE         the certificates --verify trusts (default:
#                                the system's)
#   TUNEWELL_SIGN_TSA_CAFILE     the certificates the time stamps are checked
#                                against (default: the system's)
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
    check=()
    if [ -n "${TUNEWELL_SIGN_CAFILE:-}" ]; then
        check+=(-CAfile "$TUNEWELL_SIGN_CAFILE")
    fi
    if [ -n "${TUNEWELL_SIGN_TSA_CAFILE:-}" ]; then
        check+=(-TSA-CAfile "$TUNEWELL_SIGN_TSA_CAFILE")
    fi
    # osslsigncode exits 0 and prints "Succeeded" only when the digest, the
    # signature and the chain all hold; but a time stamp whose own signature
    # fails leaves that "Succeeded" (2.5 and 2.9 alike). So when the files
    # were to be time-stamped, its check must be there and say ok.
    output=$(osslsigncode verify "${check[@]}" -in "$2" 2>&1) || {
        printf '%s\n' "$output"
        exit 1
    }
    printf '%s\n' "$output"
    if [ -n "${TUNEWELL_SIGN_TIMESTAMP_URL:-}" ] && [ -z "${TUNEWELL_SIGN_ATTACH:-}" ]; then
        case "$output" in
            *"Timestamp Server Signature verification: failed"*)
                die "$2: the time stamp does not verify (its authority's certificates: TUNEWELL_SIGN_TSA_CAFILE)" ;;
            *"Timestamp Server Signature verification: ok"*) ;;
            *) die "$2: the signature has no time stamp" ;;
        esac
    fi
    exit 0
fi

[ $# -eq 2 ] || die "usage: sign.sh FILE NAME (or --verify FILE)"
file=$1
name=$2
[ -f "$file" ] || die "no file $file"
signed=$file.signing
rm -f "$signed"

# A secret for osslsigncode's -readpass: a pipe that only osslsigncode reads
# (a process substitution, /dev/fd/N). printf is bash's own, so the secret is
# on no process's command line.
sign_with_secret() { # SECRET OSSLSIGNCODE-ARGUMENTS...
    local secret=$1
    shift
    if [ -n "$secret" ]; then
        osslsigncode sign "$@" -readpass <(printf '%s' "$secret")
    else
        # osslsigncode refuses to read an empty password.
        osslsigncode sign "$@"
    fi
}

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
    # Without a time stamp a signature lasts only as long as its certificate:
    # signing without one is a choice said in so many words.
    timestamp=()
    if [ -n "${TUNEWELL_SIGN_TIMESTAMP_URL:-}" ]; then
        timestamp=(-ts "$TUNEWELL_SIGN_TIMESTAMP_URL")
    elif [ "${TUNEWELL_SIGN_NO_TIMESTAMP:-}" != 1 ]; then
        die "no time-stamp server: set TUNEWELL_SIGN_TIMESTAMP_URL, or TUNEWELL_SIGN_NO_TIMESTAMP=1 to sign without a time stamp (the signature then stops validating when the certificate expires)"
    fi
    common=(-h sha256 -n Tunewell "${timestamp[@]}" -in "$file" -out "$signed")
    if [ -n "${TUNEWELL_SIGN_PFX:-}" ] && [ -n "${TUNEWELL_SIGN_PKCS11_KEY:-}" ]; then
        die "TUNEWELL_SIGN_PFX and TUNEWELL_SIGN_PKCS11_KEY are both set: sign with one key"
    elif [ -n "${TUNEWELL_SIGN_PFX:-}" ]; then
        [ -f "$TUNEWELL_SIGN_PFX" ] || die "no certificate $TUNEWELL_SIGN_PFX"
        sign_with_secret "${TUNEWELL_SIGN_PASSWORD:-}" -pkcs12 "$TUNEWELL_SIGN_PFX" "${common[@]}" \
            >/dev/null || die "could not sign $name"
    elif [ -n "${TUNEWELL_SIGN_PKCS11_KEY:-}" ]; then
        key=$TUNEWELL_SIGN_PKCS11_KEY
        case "$key" in
            pkcs11:*) ;;
            *) die "TUNEWELL_SIGN_PKCS11_KEY is not a pkcs11: URI" ;;
        esac
        case "${key,,}" in
            *pin-value=*) die "the key's URI holds a PIN: give the PIN in TUNEWELL_SIGN_PIN, never in the URI" ;;
        esac
        [ -n "${TUNEWELL_SIGN_CERT:-}" ] || die "TUNEWELL_SIGN_CERT names no certificate for the key on the token"
        [ -f "$TUNEWELL_SIGN_CERT" ] || die "no certificate $TUNEWELL_SIGN_CERT"
        [ -n "${TUNEWELL_SIGN_PKCS11_MODULE:-}" ] || die "TUNEWELL_SIGN_PKCS11_MODULE names no PKCS#11 module"
        [ -f "$TUNEWELL_SIGN_PKCS11_MODULE" ] || die "no PKCS#11 module $TUNEWELL_SIGN_PKCS11_MODULE"
        engine=()
        if [ -n "${TUNEWELL_SIGN_PKCS11_ENGINE:-}" ]; then
            engine=(-pkcs11engine "$TUNEWELL_SIGN_PKCS11_ENGINE")
        fi
        sign_with_secret "${TUNEWELL_SIGN_PIN:-}" "${engine[@]}" \
            -pkcs11module "$TUNEWELL_SIGN_PKCS11_MODULE" -certs "$TUNEWELL_SIGN_CERT" -key "$key" \
            "${common[@]}" >/dev/null || die "could not sign $name with the key on the token"
    else
        die "no key: set TUNEWELL_SIGN_PFX or TUNEWELL_SIGN_PKCS11_KEY"
    fi
fi
mv -f "$signed" "$file"

if [ -n "${TUNEWELL_SIGN_KEEP:-}" ]; then
    mkdir -p "$TUNEWELL_SIGN_KEEP"
    cp -f "$file" "$TUNEWELL_SIGN_KEEP/$name"
fi
echo "sign: $name signed"
