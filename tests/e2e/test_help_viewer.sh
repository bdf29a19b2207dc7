#!/usr/bin/env bash
# Help from the installed Tunewell opens the help file installed beside it,
# also when Tunewell was started in another working directory that holds a
# file of the same name (as a sign-in entry starts it, in the system
# folder). A stand-in viewer registered for .chm files records which file
# Windows was asked to open; the user's way is taken to get there: a
# double-click on the loudspeaker, then Help from its menu.
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../installer/e2e.sh
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_start_clean
rel_install || fail "the silent installation failed"
installed_help=$REL_INSTDIR/TWHelp.chm

# A stand-in viewer for .chm files records the file it was asked to open.
viewer_log=$TW_ART/viewer.txt
at_exit chm_viewer_remove
chm_viewer_install "$viewer_log"
rm -f "$viewer_log"

# Another working directory, with a help file of the same name that must
# not be the one opened.
elsewhere=$TW_ART/elsewhere
mkdir -p "$elsewhere"
echo "not Tunewell's help" >"$elsewhere/TWHelp.chm"
TW_EXE=$REL_INSTDIR/tunewell.exe
TW_CWD=$elsewhere
tw_start_with_icon

# Rest on the icon (the popup comes to the front), double-click, choose Help.
hover_icon $(((ICON_L + ICON_R) / 2)) $(((ICON_T + ICON_B) / 2))
wait_for 10 "the popup in the foreground" popup_foreground
x_focus_to TunewellForm
xdotool click --repeat 2 --delay 80 1
menu=$(retry_output 30 probe menu --wait 10) || fail "the menu did not open"
assert_contains "pid $TW_WINPID" "$menu" "the menu's process"
screenshot menu
key h
wait_for 30 "the stand-in viewer" grep -q ']' "$viewer_log"

asked=$(tr -d '\r' <"$viewer_log" | sed -n 's/^\[\(.*\)\] *$/\1/p' | tr -d '"')
note "the viewer was asked for: $asked"
[ -n "$asked" ] || fail "the viewer got no file name: $(cat "$viewer_log")"
asked_unix=$(unix_path "$asked")
assert_eq "$(realpath "$installed_help")" "$(realpath -m "$asked_unix")" "the help file Help opened"
assert_false "the menu closed" -- probe menu

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
