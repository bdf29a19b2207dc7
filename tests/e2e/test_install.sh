#!/usr/bin/env bash
# The installer under Wine, silently, as an update tool or a careful user
# would run it: it puts the program, its help, the uninstaller and the Start
# menu shortcut in place, writes the sign-in entry only when asked for, keeps
# it through an update that does not say, and replaces a running Tunewell
# (closing it and starting it again). The
# installed Tunewell starts from its shortcut and shows its icon. The silent
# uninstaller, run while Tunewell runs, closes it the way Windows would and
# leaves no file, shortcut or registry entry behind.
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../installer/e2e.sh
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_start_clean
icons_before=$(tray_icon_count)
assert_match '[0-9]+' "$icons_before" "icons in the notification area"
assert_eq "" "$(rel_tunewell_pids)" "Tunewell processes before the installation"

tunewell_window() { # CLASS: "hwnd pid" of the first such window
    probe list | awk -v c="$1" '$4 == c { print $1, $2; exit }'
}

# A running Tunewell, started by the installer or from the shortcut, with
# its icon in the notification area. Prints its application window's handle,
# which unlike a process id is never given out again.
wait_running_with_icon() {
    local pid='' app=''
    _one_tunewell() { pid=$(rel_tunewell_pids); [ -n "$pid" ] && [ "$(wc -w <<<"$pid")" = 1 ]; }
    wait_for 60 "a running Tunewell" _one_tunewell
    _windows() {
        [ "$(tunewell_window TunewellTrayIcon | cut -d' ' -f2)" = "$pid" ] &&
            app=$(tunewell_window TunewellApplication) && [ "${app#* }" = "$pid" ]
    }
    wait_for 60 "Tunewell's application and tray icon windows" _windows
    wait_value 60 "$((icons_before + 1))" tray_icon_count
    echo "${app%% *}"
}

# --- a first installation: everything in place, nothing started -------------

rel_install || fail "the silent installation failed"
installed_exe=$REL_INSTDIR/tunewell.exe
rel_installation_whole "after the first installation"
assert_true "the installed program is the built one" -- cmp -s "$TW_EXE" "$installed_exe"
assert_true "the installed help is the built one" -- \
    cmp -s "$(dirname "$TW_EXE")/TWHelp.chm" "$REL_INSTDIR/TWHelp.chm"
# A shortcut stores its target's path (in the code page and in UTF-16).
target_pattern=$(printf '%s' "$REL_INSTDIR_WIN\\tunewell.exe" | sed 's/[][\\.*^$]/\\&/g')
grep -a -i -q -e "$target_pattern" <(cat "$REL_SHORTCUT"; iconv -f UTF-16LE -t UTF-8 -c "$REL_SHORTCUT") ||
    fail "the shortcut does not point at $REL_INSTDIR_WIN\\tunewell.exe"

# The entry in Settings > Apps, and no sign-in entry.
while IFS='|' read -r name expected; do
    assert_eq "$expected" "$(reg_value "$REL_UNINSTALL_KEY" "$name")" "uninstall entry $name"
done <<EOF
DisplayName|Tunewell
DisplayVersion|2.0
Publisher|The Tunewell developers
InstallLocation|$REL_INSTDIR_WIN
DisplayIcon|$REL_INSTDIR_WIN\\tunewell.exe,0
UninstallString|"$REL_INSTDIR_WIN\\uninstall.exe"
QuietUninstallString|"$REL_INSTDIR_WIN\\uninstall.exe" /S
EOF
assert_false "sign-in entry without /AUTOSTART" -- reg_value "$REL_RUN_KEY" Tunewell
# A silent installation starts Tunewell only when asked to: Exec would have
# created the process before the installer ended.
assert_eq "" "$(rel_tunewell_pids)" "Tunewell processes after a silent installation"

# --- the installed Tunewell, from its Start menu shortcut --------------------

wine start "$REL_SHORTCUT_WIN" >>"$TW_ART/installer.log" 2>&1 || fail "start from the shortcut"
first_app=$(wait_running_with_icon) || exit 1
note "Tunewell runs from the shortcut (application window $first_app)"
screenshot from-shortcut

# --- installing again over a running Tunewell ----------------------------------

# Each row: installer options | the sign-in entry afterwards ("-": none).
# Every one of them finds Tunewell running, closes it, and starts it again.
# An update without /AUTOSTART (as winget runs it) keeps the choice as it is.
running_app=$first_app
while IFS='|' read -r options run_entry; do
    # shellcheck disable=SC2086
    rel_install $options || fail "the installation with '$options' failed"
    options=${options:-(none)}
    if [ "$run_entry" = - ]; then
        assert_false "sign-in entry after '$options'" -- reg_value "$REL_RUN_KEY" Tunewell
    else
        assert_eq "$run_entry" "$(reg_value "$REL_RUN_KEY" Tunewell)" "sign-in entry after '$options'"
    fi
    assert_true "the earlier Tunewell closed by '$options'" -- probe gone "$running_app"
    running_app=$(wait_running_with_icon) || exit 1
done <<EOF
/AUTOSTART=1|"$REL_INSTDIR_WIN\\tunewell.exe"
|"$REL_INSTDIR_WIN\\tunewell.exe"
/AUTOSTART=0|-
|-
/AUTOSTART|"$REL_INSTDIR_WIN\\tunewell.exe"
EOF

# /START starts Tunewell where nothing was running.
rel_close_all 30 || fail "Tunewell did not close on WM_CLOSE"
wait_value 60 "$icons_before" tray_icon_count
rel_install /AUTOSTART /START || fail "the installation with /START failed"
wait_running_with_icon >/dev/null || exit 1
rel_close_all 30 || fail "Tunewell did not close on WM_CLOSE"

# --- removing it while it runs -------------------------------------------------

# Started here, so that its exit code tells an orderly end from a killed one.
TW_EXE=$installed_exe
tw_start
tw_wait_windows 60
wait_value 60 "$((icons_before + 1))" tray_icon_count
assert_eq "\"$REL_INSTDIR_WIN\\tunewell.exe\"" "$(reg_value "$REL_RUN_KEY" Tunewell)" \
    "sign-in entry before the removal"

rel_uninstall 90
tw_wait_exit 30 || fail "the uninstaller left Tunewell running"
assert_eq 0 "$TW_EXIT_CODE" "Tunewell's exit code when the uninstaller closed it"
assert_eq "" "$(rel_tunewell_pids)" "Tunewell processes after the removal"
wait_value 60 "$icons_before" tray_icon_count

rel_installation_gone "after the removal"
assert_false "sign-in entry after the removal" -- reg_value "$REL_RUN_KEY" Tunewell
rel_same_traces "left behind by the removal"
