#!/usr/bin/env bash
# The tray menu, as a user works it: a double-click on the icon, left or
# right, opens it at the cursor, a click elsewhere closes it, and it opens
# again every time; its access keys choose the commands. About shows the program's
# name, version and contact lines, and choosing About again while the box is
# open does nothing. Help asks the .chm viewer for the TWHelp.chm beside the
# program, even when the program was started in another directory that holds
# a file of that name, and says nothing when there is none. Exit gives both
# hot keys back, takes the icon away and ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_tray.sh"

tw_require
fakeaudio_require
# A device of its own, whatever an earlier test left failing.
fakeaudio_reset 51 25

# Icons of other programs go first, so the program's icon sits far enough
# from the screen's right edge for the menu to open right at the cursor.
start_other_icons 5

# The program runs from a directory of its own, where the test decides
# whether TWHelp.chm lies beside it, and is started in another directory
# holding a decoy of the same name.
app_dir=$TW_ART/app
elsewhere=$TW_ART/elsewhere
mkdir -p "$app_dir" "$elsewhere"
cp "$TW_EXE" "$app_dir/tunewell.exe"
echo "not Tunewell's help" >"$elsewhere/TWHelp.chm"
TW_EXE=$app_dir/tunewell.exe
# shellcheck disable=SC2034 # tw_start's working directory
TW_CWD=$elsewhere

# A stand-in viewer for .chm files records the file it was asked to open.
viewer_log=$TW_ART/viewer.txt
at_exit chm_viewer_remove
chm_viewer_install "$viewer_log"

tw_start_with_icon
assert_eq "alt+subtract 0
alt+add 0" "$(probe tryhotkeys)" "the hot keys, held by the program"

x=$((ICON_L + 6))
y=$((ICON_T + 9))
menu_rect=

# The user's attention comes from elsewhere each time: a click on an empty
# part of the desktop (the popup, if up, goes at the next tick), then the
# pointer onto the icon, where the popup comes up in front, and a double-click.
# The keys for the menu go where Windows sends them, to the foreground popup's
# thread. Under Wine they follow the X input focus, which moves to a window
# only as it is brought to the foreground: after a click on the desktop or a
# closed message box it can stay with the desktop though the popup is in
# front, so the test gives it back to the popup (x_focus_to).
open_menu() { # [BUTTON: 1 left (default), 3 right]
    mouse_move 200 200
    mouse_click 1
    wait_for 10 "the popup to go when the pointer leaves" popup_hidden
    hover_icon "$x" "$y"
    wait_for 10 "the popup in the foreground" popup_foreground
    x_focus_to TunewellForm
    xdotool click --repeat 2 --delay 80 "${1:-1}"
    local menu
    menu=$(probe menu --wait 10) || fail "no menu after a double-click on the icon"
    assert_contains "pid $TW_WINPID" "$menu" "the menu's process"
    menu_rect=$(awk '$1 == "rect" { print $2, $3, $4, $5 }' <<<"$menu")
    # Off the icon, so that no further mouse move over it shows the popup
    # again behind a command's back, yet within the hover's reach and over the
    # menu's left edge, where Wine sends the keys that choose an item.
    mouse_move "$x" $((y - 12))
}
dialogs() { probe list "$TW_WINPID" | awk '$3 == 1 && $4 == "#32770" { print $1 }'; }

# Opened at the cursor. Near the bottom of the screen it opens upwards: its
# left edge at the cursor, its bottom at or above it (Wine keeps it within the
# work area, which ends at the taskbar).
open_menu
screenshot menu
read -r left top right bottom <<<"$menu_rect"
note "menu at $menu_rect for a double-click at $x $y"
assert_num $((x + right - left)) -le 1280 "the menu's right edge for a menu opened at $x"
assert_num "$((left - x))" -ge -1 "the menu's left edge"
assert_num "$((left - x))" -le 1 "the menu's left edge"
assert_num "$bottom" -le $((y + 1)) "the menu's bottom"
assert_num "$bottom" -ge $((y - 30)) "the menu's bottom"
key Escape
wait_for 10 "the menu to close on Escape" menu_closed

# About: the box owned by the popup, which hides.
open_menu
key a
box=$(probe msgbox --pid "$TW_WINPID" --wait 10) || fail "no About box"
screenshot about
assert_contains "caption About" "$box" "About box"
assert_eq 'Tunewell 2.0\rMade by the Tunewell developers\r\rE-mail: tunewell@example.org\rWeb: https://tunewell.example.org/' \
    "$(awk '$1 == "text" { sub(/^text /, ""); print }' <<<"$box")" "the About text"
assert_contains "icon information" "$box" "About box"
assert_eq "button OK" "$(grep '^button ' <<<"$box")" "the About box's buttons"
assert_contains "owner $TW_FORM_HWND" "$box" "About box"
assert_true "the popup hidden by About" -- popup_hidden
about=$(dialogs)

# The box's modal loop keeps the icon answering: the popup comes up and the
# menu opens again, but About chosen now leaves the one box and the popup.
open_menu
key a
wait_for 10 "the menu to close on A" menu_closed
hold_value 1.5 "$about" dialogs
assert_true "the popup up after a second About" -- popup_visible
screenshot about-again
probe press OK --pid "$TW_WINPID" >/dev/null || fail "cannot press OK"
wait_value 10 "" dialogs

# Once the box is closed About works again.
open_menu
key a
box=$(probe msgbox --pid "$TW_WINPID" --wait 10) || fail "no About box after the first one closed"
probe press OK --pid "$TW_WINPID" >/dev/null || fail "cannot press OK"
wait_value 10 "" dialogs

# Opened by a double-click of either button, closed by a click elsewhere,
# opened again: About still shows its box. A right double-click brings no
# click, and so none of the click's foreground request.
for button in 1 3; do
    open_menu "$button"
    mouse_move 200 200
    mouse_click 1
    wait_for 10 "the menu to close on a click elsewhere (button $button)" menu_closed
    open_menu "$button"
    key a
    probe msgbox --pid "$TW_WINPID" --wait 10 >/dev/null ||
        fail "no About box from a menu opened again by button $button"
    screenshot "about-after-reopen-$button"
    probe press OK --pid "$TW_WINPID" >/dev/null || fail "cannot press OK"
    wait_value 10 "" dialogs
done

# Help with no TWHelp.chm beside the program: the popup goes and nothing
# opens, not even the decoy in the working directory, and nothing is said.
rm -f "$viewer_log"
open_menu
key h
wait_for 10 "the menu to close on H" menu_closed
wait_for 10 "the popup hidden by Help" popup_hidden
help_said_nothing() {
    [ ! -e "$viewer_log" ] || fail "a help file opened though none lies beside the program: $(cat "$viewer_log")"
    assert_eq "" "$(dialogs)" "dialogs after Help without a help file"
    sleep 0.2
}
hold_for 3 "Help without a help file" help_said_nothing

# Help with TWHelp.chm beside the program: the viewer gets its full path.
echo "Tunewell's help" >"$app_dir/TWHelp.chm"
open_menu
key h
viewer_asked() { grep -q ']' "$viewer_log" 2>/dev/null; }
wait_for 30 "the stand-in viewer" viewer_asked
assert_eq "[$(win_path "$app_dir/TWHelp.chm")]" "$(tr -d '\r' <"$viewer_log")" "the file Help opened"
assert_true "the popup hidden by Help" -- popup_hidden
assert_eq "" "$(dialogs)" "dialogs after Help"

# Exit: the program ends at once with exit code 0, both hot keys are free for
# another program and the icon has gone.
icons_before=$(tray_icon_count)
open_menu
key e
tw_wait_exit 30 || fail "the program did not end after Exit"
assert_eq 0 "$TW_EXIT_CODE" "exit code"
assert_eq "alt+subtract 1
alt+add 1" "$(probe tryhotkeys)" "the hot keys after Exit"
wait_value 10 $((icons_before - 1)) tray_icon_count
