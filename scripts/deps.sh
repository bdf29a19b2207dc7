#!/usr/bin/env bash
# Installs the Debian packages Tunewell's build and tests need, and only the
# ones missing. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
    cmake ninja-build g++ googletest
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64
    xvfb xdotool x11-utils imagemagick
    icoutils fp-utils nsis zip unzip python3-pefile
    clang lld shellcheck
    osslsigncode openssl python3-yaml python3-jsonschema
    softhsm2 libengine-pkcs11-openssl python3-pykcs11 python3-cryptography strace
    fonts-wine
)

missing=()
for package in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "[deps] all packages present"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "[deps] missing: ${missing[*]}; run this as root or install sudo" >&2
    exit 1
fi

echo "[deps] installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
# With the recommended packages: Wine draws its text with fonts-wine, one of them.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q "${missing[@]}" </dev/null
