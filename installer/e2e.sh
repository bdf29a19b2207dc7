# shellcheck shell=bash
# Helpers for the installer's whole-program tests under Wine
# (tests/e2e/test_install*.sh, tests/e2e/test_help*.sh), sourced after
# tests/e2e/lib.sh: where the installer puts things, silent installation and
# removal, registry reads, and the prefix left as it was found.
#
#   rel_require                  skips unless the installer is built; sets the paths:
#     REL_SETUP                  the installer (Unix path)
#     REL_INSTDIR_WIN, REL_INSTDIR   the installation folder (Windows, Unix path)
#     REL_SHORTCUT_WIN, REL_SHORTCUT the Start menu shortcut
#   rel_install ARGS...          silent installation; returns the installer's exit code
#   rel_uninstall [SECONDS]      silent removal with the installed uninstaller; waits
#                                until it is over (fails on time-out)
#   rel_key_exists KEY
#   rel_tunewell_pids            Windows process ids of every running tunewell.exe
#   rel_close_all [SECONDS]      WM_CLOSE to every Tunewell application window, then
#                                waits until no tunewell.exe runs
#   rel_clean                    removes whatever an installation left (also a broken
#                                one) and closes any Tunewell; runs again when the test
#                                ends (lib.sh's at_exit), after the test's own clean-up
#   rel_traces                   every file name under the user profiles and every
#                                HKCU registry line that mentions Tunewell, but for the
#                                simulated playback device's own

REL_UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tunewell'
REL_RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
REL_STARTUP_APPROVED_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
REL_SETUP=
REL_INSTDIR_WIN=
REL_INSTDIR=
REL_SHORTCUT_WIN=
REL_SHORTCUT=

# The Windows value of an environment variable, as a program there sees it.
rel_win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

rel_require() {
    tw_require
    REL_SETUP=${TW_SETUP_EXE:-}
    if [ -z "$REL_SETUP" ]; then
        REL_SETUP=$(find "$TW_BUILD_DIR/installer" -maxdepth 1 -name 'tunewell-*-setup.exe' \
            2>/dev/null | head -n 1)
    fi
    [ -n "$REL_SETUP" ] && [ -f "$REL_SETUP" ] || skip "the installer is not built"
    local local_app_data app_data
    local_app_data=$(rel_win_env LOCALAPPDATA)
    app_data=$(rel_win_env APPDATA)
    [ -n "$local_app_data" ] && [ -n "$app_data" ] || fail "no profile folders in the prefix"
    REL_INSTDIR_WIN="$local_app_data\\Programs\\Tunewell"
    REL_INSTDIR=$(unix_path "$REL_INSTDIR_WIN")
    REL_SHORTCUT_WIN="$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\Tunewell.lnk"
    REL_SHORTCUT=$(unix_path "$REL_SHORTCUT_WIN")
    [ -n "$REL_INSTDIR" ] && [ -n "$REL_SHORTCUT" ] || fail "winepath does not map the profile"
    note "installer $REL_SETUP"
}

# Wine turns every Start menu shortcut into a menu entry of the Linux desktop
# unless winemenubuilder is off; the tests keep the host's menus alone.
rel_wine_quiet() {
    WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" wine "$@"
}

rel_install() {
    local rc=0
    rel_wine_quiet "$REL_SETUP" /S "$@" >>"$TW_ART/installer.log" 2>&1 || rc=$?
    note "installer /S $* exited with $rc"
    return "$rc"
}

# The uninstaller copies itself to the temporary folder and goes on from
# there, so the one started here returns at once. It is over when the
# installation folder has gone and its copy has ended.
rel_uninstall() { # [SECONDS]
    local seconds=${1:-60}
    [ -f "$REL_INSTDIR/uninstall.exe" ] || fail "no uninstaller in $REL_INSTDIR"
    rel_wine_quiet "$REL_INSTDIR/uninstall.exe" /S >>"$TW_ART/installer.log" 2>&1 ||
        fail "the uninstaller did not start"
    # NSIS names the copy Un.exe.
    _rel_uninstall_over() {
        [ ! -e "$REL_INSTDIR" ] && [ -z "$(probe pids Un.exe)" ]
    }
    wait_for "$seconds" "the silent uninstallation" _rel_uninstall_over
    note "uninstalled"
}

rel_key_exists() { wine reg query "$1" >/dev/null 2>&1; }

rel_tunewell_pids() { probe pids tunewell.exe; }

rel_close_all() { # [SECONDS]
    local seconds=${1:-30} hwnd
    for hwnd in $(probe list | awk '$4 == "TunewellApplication" { print $1 }'); do
        probe post "$hwnd" WM_CLOSE 0 0 >/dev/null || true
    done
    _rel_none_running() { [ -z "$(rel_tunewell_pids)" ]; }
    wait_until "$seconds" _rel_none_running
}

rel_clean() {
    [ -n "$REL_INSTDIR" ] || return 0
    rel_close_all 30 || note "a Tunewell did not close"
    if [ -f "$REL_INSTDIR/uninstall.exe" ]; then
        rel_wine_quiet "$REL_INSTDIR/uninstall.exe" /S >>"$TW_ART/installer.log" 2>&1 || true
        wait_until 60 test ! -e "$REL_INSTDIR" || true
    fi
    rm -rf "$REL_INSTDIR"
    rm -f "$REL_SHORTCUT"
    wine reg delete "$REL_UNINSTALL_KEY" /f >/dev/null 2>&1 || true
    wine reg delete "$REL_RUN_KEY" /v Tunewell /f >/dev/null 2>&1 || true
    wine reg delete "$REL_STARTUP_APPROVED_KEY" /v Tunewell /f >/dev/null 2>&1 || true
}

# Whatever the test installed goes when it ends, passed or failed.
at_exit rel_clean

rel_traces() {
    local users export_file=$TW_ART/hkcu.reg
    users=$(unix_path 'C:\users')
    rm -f "$export_file"
    wine reg export HKCU "$(win_path "$export_file")" /y \
        >/dev/null 2>&1 || fail "cannot export HKCU"
    {
        find "$users" -iname '*tunewell*' 2>/dev/null
        # reg writes UTF-16; each line that names Tunewell, after its key.
        iconv -f UTF-16LE -t UTF-8 "$export_file" | tr -d '\r' |
            awk '/^\[/ { key = $0 } tolower($0) ~ /tunewell/ { print key " " $0 }'
    } | grep -v -i -e 'FakeAudio' -e 'Software\\\\Wine\\\\AppDefaults' | sort
}
