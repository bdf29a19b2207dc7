#!/usr/bin/env bash
# A signed release signs the NSIS plug-ins that setup and its uninstaller
# unpack and load (System.dll, nsDialogs.dll, whichever the script uses), as
# it signs everything else of its own that they run: Windows (Smart App
# Control) judges a DLL that a signed program loads by its own signature.
#
#   sign_plugins.sh SETUP DIR
#
# SETUP is an unsigned build of the installer from the same script: the
# plug-ins it carries are exactly those makensis packs for the script, byte
# for byte as it takes them from the system's plug-in folder. They are
# written to DIR (emptied first) and each is signed there by sign.sh under
# its own name (its signature published as NAME.sig, and attached from there
# by a rebuild), with the key, time stamp and everything else from the same
# environment as the other files. makensis then packs DIR's copies
# (tunewell.nsi's PLUGINS_DIR). Prints the names of the plug-ins it signed.
set -euo pipefail

die() {
    echo "sign_plugins: $*" >&2
    exit 1
}

[ $# -eq 2 ] || die "usage: sign_plugins.sh SETUP DIR"
setup=$1
dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -f "$setup" ] || die "no installer $setup"

rm -rf "$dir"
mkdir -p "$dir"
listing=$(/usr/bin/python3 -B "$here/read_installer.py" "$setup" --plugins "$dir") ||
    die "cannot read the plug-ins $setup carries"
names=()
[ -z "$listing" ] || mapfile -t names <<<"$listing"
if [ ${#names[@]} = 0 ]; then
    echo "sign_plugins: $setup carries no NSIS plug-in"
    exit 0
fi
for name in "${names[@]}"; do
    [ -f "$dir/$name" ] || die "the plug-in $name was not written to $dir"
    bash "$here/sign.sh" "$dir/$name" "$name"
done
echo "sign_plugins: signed ${names[*]}"
