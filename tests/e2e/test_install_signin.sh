#!/usr/bin/env bash
# The sign-in choice is the user's, and an update keeps it. Silently: without
# /AUTOSTART an update keeps the sign-in entry and what Settings recorded for
# it (a switched-off entry stays off), and moving the installation with /D=
# takes the entry's path along; /AUTOSTART=1 writes the entry and clears the
# "off", /AUTOSTART=0 removes the entry. By hand, the installer's pages are
# clicked through with the mouse: the box starts as the choice is, so an
# untouched click-through keeps entry and "off" alike; ticking a box that
# started unticked is the explicit choice that clears the "off", and
# unticking a ticked one removes the entry.
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../installer/e2e.sh
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_start_clean

# Somewhere else to move the installation to, and back.
moved_win="${REL_INSTDIR_WIN%\\*}\\TunewellMoved"
moved=$(unix_path "$moved_win")
[ -n "$moved" ] || fail "no Unix path for $moved_win"
rm -rf "$moved"
at_exit rm -rf "'$moved'"

entry_for() { printf '"%s\\tunewell.exe"\n' "$1"; } # WINDOWS_FOLDER

# The sign-in entry as it is: its command, or "-".
sign_in_entry() { reg_value "$REL_RUN_KEY" Tunewell || echo -; }
# What Settings recorded: "off", "on" or "-".
settings_record() {
    local data
    data=$(rel_startup_record)
    case "$data" in
        "") echo - ;;
        ?[13579bBdDfF]*) echo off ;;
        *) echo on ;;
    esac
}

check_choice() { # WHAT ENTRY RECORD
    assert_eq "$2" "$(sign_in_entry)" "the sign-in entry $1"
    assert_eq "$3" "$(settings_record)" "what Settings recorded $1"
}

# --- silently ---------------------------------------------------------------------

# Each row, in turn: what the user did in Settings first ("off": switched the
# entry off; "-": nothing) | the installer's options | the sign-in entry
# afterwards | what Settings has recorded then.
while IFS='|' read -r settings options entry record; do
    [ "$settings" != off ] || rel_record_off
    # shellcheck disable=SC2086
    rel_install $options || fail "the installation with '$options' failed"
    check_choice "after '${options:-(no options)}'" "$entry" "$record"
done <<EOF
-|/AUTOSTART=1|$(entry_for "$REL_INSTDIR_WIN")|-
off||$(entry_for "$REL_INSTDIR_WIN")|off
-|/D=$moved_win|$(entry_for "$moved_win")|off
-|/D=$REL_INSTDIR_WIN|$(entry_for "$REL_INSTDIR_WIN")|off
-|/AUTOSTART=1|$(entry_for "$REL_INSTDIR_WIN")|-
off|/AUTOSTART=0|-|off
-||-|off
EOF
assert_true "the moved installation's program" -- test -f "$moved/tunewell.exe"
rm -rf "$moved"

# --- by hand --------------------------------------------------------------------------

# The box on the components page, toggled from the keyboard as a user would
# after a click into the list: the second item is "Start Tunewell when I sign in".
toggle_sign_in_box() {
    local l t r b
    read -r l t r b < <(rel_setup_control SysTreeView32) || fail "no list of components"
    # Below the two items: the list takes the focus, no item changes.
    mouse_move $((l + 10)) $((b - 6))
    mouse_click 1
    key Home Down space
}

# Each row: a name | the choice before ("on": the entry; "off": the entry,
# switched off in Settings) | what the user does with the box (untouched,
# tick, untick) | the sign-in entry afterwards | what Settings has recorded.
installed_entry=$(entry_for "$REL_INSTDIR_WIN")
while IFS='|' read -r name before action entry record; do
    note "by hand: $name"
    wine reg add "$REL_RUN_KEY" /v Tunewell /d "$installed_entry" /f >/dev/null 2>&1 ||
        fail "cannot write the sign-in entry"
    if [ "$before" = off ]; then
        rel_record_off
    else
        wine reg delete "$REL_STARTUP_APPROVED_KEY" /v Tunewell /f >/dev/null 2>&1 || true
    fi
    rel_setup_start "$REL_SETUP"
    rel_setup_button "Next >" >/dev/null
    [ "$action" = untouched ] || toggle_sign_in_box
    screenshot "components-$action-$before"
    rel_setup_click "Next >"
    rel_setup_click "Install"
    rel_setup_button "Finish" >/dev/null
    # "Start Tunewell now" unticked: this test is about the sign-in entry.
    rel_setup_click "Start Tunewell now"
    rel_setup_click "Finish"
    rel_setup_wait 60
    assert_eq 0 "$REL_SETUP_CODE" "the installer's exit code ($name)"
    check_choice "($name)" "$entry" "$record"
done <<EOF
the entry, clicked through|on|untouched|$installed_entry|-
the entry Settings switched off, clicked through|off|untouched|$installed_entry|off
the entry Settings switched off, the box ticked|off|tick|$installed_entry|-
the entry, the box unticked|on|untick|-|-
EOF

rel_uninstall 90
assert_eq - "$(sign_in_entry)" "the sign-in entry after the removal"
assert_eq - "$(settings_record)" "what Settings recorded after the removal"
rel_same_traces "left behind by the removal"
