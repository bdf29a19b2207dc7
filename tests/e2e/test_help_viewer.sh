#!/usr/bin/env bash
# Help from the installed Tunewell opens the help file installed beside it,
# also when Tunewell was started in another working directory that holds a
# file of the same name (as a sign-in entry starts it, in the system
# folder). A stand-in viewer registered for .chm files records which file
# Windows was asked to open; the user's way is taken to get there: a
# double-click on the loudspeaker, then Help from its menu.
source "$(dirname "$0")/lib.sh"
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_require
if [ -f "$TW_FAKEAUDIOCTL" ]; then
    fakeaudio_reset 50 25
fi
rel_clean
rel_install || fail "the silent installation failed"
installed_help=$REL_INSTDIR/TWHelp.chm

# The stand-in viewer: cmd writes the path it was given into a file. Wine
# reads the associations from HKEY_CLASSES_ROOT only (the machine's classes),
# so it goes there, and the test puts the original association back.
viewer_log=$TW_ART/viewer.txt
viewer_log_win=$(wine winepath -w "$viewer_log" 2>/dev/null | tr -d '\r')
chm_class_before=$(rel_reg_value 'HKCR\.chm') || chm_class_before=
rel_at_exit() {
    if [ -n "$chm_class_before" ]; then
        wine reg add 'HKCR\.chm' /ve /d "$chm_class_before" /f >/dev/null 2>&1
    else
        wine reg delete 'HKCR\.chm' /f >/dev/null 2>&1
    fi
    wine reg delete 'HKCR\TunewellTestViewer' /f >/dev/null 2>&1
    return 0
}
wine reg add 'HKCR\TunewellTestViewer\shell\open\command' /ve \
    /d "C:\\windows\\system32\\cmd.exe /c echo [%1]> \"$viewer_log_win\"" /f >/dev/null 2>&1 &&
    wine reg add 'HKCR\.chm' /ve /d TunewellTestViewer /f >/dev/null 2>&1 ||
    fail "cannot register the stand-in viewer"
rm -f "$viewer_log"

# Another working directory, with a help file of the same name that must
# not be the one opened.
elsewhere=$TW_ART/elsewhere
mkdir -p "$elsewhere"
echo "not Tunewell's help" >"$elsewhere/TWHelp.chm"
TW_EXE=$REL_INSTDIR/tunewell.exe
TW_CWD=$elsewhere
tw_start
tw_wait_windows 60

# Rest on the icon (the popup comes to the front), double-click, choose Help.
icon=$(retry_output 60 tray_icon_center 0) || fail "no icon in the notification area"
read -r x y <<<"$icon"
mouse_move "$x" "$y"
wait_value 30 1 probe_get "$TW_FORM_HWND" visible
wait_value 10 1 probe_get "$TW_FORM_HWND" foreground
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
asked_unix=$(wine winepath -u "$asked" 2>/dev/null | tr -d '\r')
assert_eq "$(realpath "$installed_help")" "$(realpath -m "$asked_unix")" "the help file Help opened"
assert_false "the menu closed" -- probe menu

tw_close 30
assert_eq 0 "$TW_EXIT_CODE" "exit code"
