"""Makes a SoftHSM2 token holding a signing key, for the signing test: as a
hardware token holds a code-signing key, the key is on the token and only
the certificate is a file.

    SOFTHSM2_CONF=... /usr/bin/python3 make_test_token.py --module libsofthsm2.so
        --key key.pem --label TOKEN --object KEY   < PIN

Initialises the first free slot of the SoftHSM2 that SOFTHSM2_CONF points at
(a folder of the test's own) as the token TOKEN, sets its user PIN, and
imports the RSA private key of key.pem (PEM, unencrypted) as KEY, with its
public key beside it. The PIN comes from standard input, so that it is on no
command line: softhsm2-util takes PINs only as arguments or from a terminal.
The security officer's PIN is made up here and thrown away.

Needs Debian's python3-pykcs11 and python3-cryptography.
"""

import argparse
import secrets
import sys

import PyKCS11
from cryptography.hazmat.primitives import serialization


def to_bytes(number):
    return number.to_bytes((number.bit_length() + 7) // 8, "big")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--module", required=True, help="the PKCS#11 module (libsofthsm2.so)")
    parser.add_argument("--key", required=True, help="the RSA private key to import (PEM)")
    parser.add_argument("--label", required=True, help="the token's label")
    parser.add_argument("--object", required=True, help="the key's label on the token")
    args = parser.parse_args()
    pin = sys.stdin.read()
    if not pin:
        raise SystemExit("make_test_token: no PIN on standard input")

    with open(args.key, "rb") as file:
        key = serialization.load_pem_private_key(file.read(), password=None)
    numbers = key.private_numbers()
    public = numbers.public_numbers

    library = PyKCS11.PyKCS11Lib()
    library.load(args.module)
    free = [slot for slot in library.getSlotList(tokenPresent=True)
            if not library.getTokenInfo(slot).flags & PyKCS11.CKF_TOKEN_INITIALIZED]
    if not free:
        raise SystemExit("make_test_token: no free slot in this SoftHSM2")
    so_pin = secrets.token_hex(16)
    # PKCS#11 labels are 32 characters, padded with spaces (PyKCS11 pads
    # with zero bytes, which the token's URI would then not match).
    library.initToken(free[0], so_pin, args.label.ljust(32))
    slot = next(slot for slot in library.getSlotList(tokenPresent=True)
                if library.getTokenInfo(slot).label.rstrip(" \0") == args.label)
    session = library.openSession(slot, PyKCS11.CKF_SERIAL_SESSION | PyKCS11.CKF_RW_SESSION)
    session.login(so_pin, PyKCS11.CKU_SO)
    session.initPin(pin)
    session.logout()
    session.login(pin)
    common = [
        (PyKCS11.CKA_TOKEN, PyKCS11.CK_TRUE),
        (PyKCS11.CKA_KEY_TYPE, PyKCS11.CKK_RSA),
        (PyKCS11.CKA_LABEL, args.object),
        (PyKCS11.CKA_ID, (1,)),
        (PyKCS11.CKA_MODULUS, to_bytes(public.n)),
        (PyKCS11.CKA_PUBLIC_EXPONENT, to_bytes(public.e)),
    ]
    session.createObject(common + [
        (PyKCS11.CKA_CLASS, PyKCS11.CKO_PRIVATE_KEY),
        (PyKCS11.CKA_PRIVATE, PyKCS11.CK_TRUE),
        (PyKCS11.CKA_SENSITIVE, PyKCS11.CK_TRUE),
        (PyKCS11.CKA_EXTRACTABLE, PyKCS11.CK_FALSE),
        (PyKCS11.CKA_SIGN, PyKCS11.CK_TRUE),
        (PyKCS11.CKA_PRIVATE_EXPONENT, to_bytes(numbers.d)),
        (PyKCS11.CKA_PRIME_1, to_bytes(numbers.p)),
        (PyKCS11.CKA_PRIME_2, to_bytes(numbers.q)),
        (PyKCS11.CKA_EXPONENT_1, to_bytes(numbers.dmp1)),
        (PyKCS11.CKA_EXPONENT_2, to_bytes(numbers.dmq1)),
        (PyKCS11.CKA_COEFFICIENT, to_bytes(numbers.iqmp)),
    ])
    session.createObject(common + [
        (PyKCS11.CKA_CLASS, PyKCS11.CKO_PUBLIC_KEY),
        (PyKCS11.CKA_PRIVATE, PyKCS11.CK_FALSE),
        (PyKCS11.CKA_VERIFY, PyKCS11.CK_TRUE),
    ])
    session.logout()
    session.closeSession()
    print(f"token {args.label} holds the key {args.object}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
