#!/usr/bin/env bash
# No failure reads as success. A silent installation into a folder it cannot
# use (a path through a regular file, which NSIS on its own would swap for
# the default folder; a relative or quoted /D=; a folder that cannot be
# created) exits non-zero and leaves nothing: no files, no entry in Settings
# > Apps, no shortcut. A file that cannot be written stops the installation:
# a first one takes back what it wrote, an update leaves the earlier
# installation whole. A file the uninstaller cannot remove stops the removal
# with the program still in place. By hand, the directory page does not let
# the user go on to a folder that cannot be written.
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../installer/e2e.sh
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_start_clean

nothing_installed() { # WHEN
    rel_installation_gone "$1"
    rel_same_traces "$1"
}

# --- /D= that names no usable folder -----------------------------------------------

plain_file=$TW_ART/plain-file
: >"$plain_file"
plain_file_win=$(win_path "$plain_file")
# Linux's /proc, which Wine shows as Z:\proc: a folder no one can create
# anything in, not even root.
[ -d /proc/self ] || skip "no /proc"

# Each row: what is wrong | the option after /S, one argument (Wine quotes one
# with a space on the command line, as a caller would who quoted it).
while IFS='|' read -r what option; do
    code=0
    rel_setup "$REL_SETUP" /S "$option" || code=$?
    assert_eq 2 "$code" "the exit code for $what"
    nothing_installed "after $what"
done <<EOF
a path through a regular file|/D=$plain_file_win\\Tunewell
a relative path|/D=Tools\\Tunewell
a drive's root|/D=C:\\
a folder that cannot be created|/D=Z:\\proc\\Tunewell
/D= in quotes (a path with a space, quoted)|/D=C:\\My Tools\\Tunewell
EOF
assert_true "nothing in the plain file's place" -- test -f "$plain_file"

# --- a file that cannot be written -----------------------------------------------------

# A first installation whose help file cannot be written (a folder of that
# name is in its place) takes back the program it had written.
mkdir -p "$REL_INSTDIR/TWHelp.chm"
: >"$REL_INSTDIR/TWHelp.chm/kept"
code=0
rel_install || code=$?
assert_eq 2 "$code" "the exit code of a first installation that cannot write its help file"
assert_false "the program of a failed first installation" -- test -e "$REL_INSTDIR/tunewell.exe"
assert_false "the uninstaller of a failed first installation" -- test -e "$REL_INSTDIR/uninstall.exe"
assert_false "the entry in Settings > Apps of a failed first installation" -- rel_key_exists "$REL_UNINSTALL_KEY"
assert_false "the shortcut of a failed first installation" -- test -e "$REL_SHORTCUT"
rm -rf "$REL_INSTDIR"
nothing_installed "after a failed first installation"

# An update whose program cannot be written (another program keeps it open)
# leaves the earlier installation as it was.
rel_install || fail "the installation failed"
rel_hold "$REL_INSTDIR/tunewell.exe"
code=0
rel_install || code=$?
assert_eq 2 "$code" "the exit code of an update that cannot write the program"
rel_installation_whole "after an update that could not write the program"

# --- a file that cannot be removed ------------------------------------------------------

# The program first: while it cannot go, everything stays.
code=0
rel_uninstall_waiting || code=$?
assert_eq 2 "$code" "the waiting removal's exit code when the program cannot be removed"
rel_installation_whole "after a removal that could not remove the program"
helper_stop "$HELPER_PID"
code=0
rel_uninstall_waiting || code=$?
assert_eq 0 "$code" "the waiting removal's exit code"
nothing_installed "after the removal"

# --- by hand: the directory page ---------------------------------------------------------

rel_setup_start "$REL_SETUP"
rel_setup_click "Next >"
read -r l t r b < <(rel_setup_control Edit) || fail "no folder field on the directory page"
mouse_move $(((l + r) / 2)) $(((t + b) / 2))
mouse_click 1
key End shift+Home BackSpace
# Linux takes no name longer than 255 bytes, so this folder cannot be made,
# though the drive has room and the path is a valid one.
long_name=$(printf 'x%.0s' $(seq 1 300))
art_win=$(win_path "$TW_ART")
xdotool type --delay 5 "$art_win\\$long_name\\Tunewell"
rel_setup_click "Install"
box=$(rel_setup_message) || fail "no message about the folder"
screenshot directory-refused
# twprobe prints a backslash as two.
assert_contains "Setup cannot install into ${art_win//\\/\\\\}\\\\xxx" "$box" "the message about the folder"
assert_contains 'Choose another folder.' "$box" "the message about the folder"
rel_setup_answer OK
# Still on the directory page, which the user can only leave by choosing again.
rel_setup_button "Install" >/dev/null
rel_setup_click "Cancel"
rel_setup_answer Yes
rel_setup_wait 60
assert_eq 1 "$REL_SETUP_CODE" "the exit code of an installation the user cancelled"
nothing_installed "after the refused folder and a cancel"
