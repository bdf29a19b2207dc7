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
#   rel_setup SETUP ARGS...      runs that installer as given (no /S added); returns its
#                                exit code
#   rel_setup_start SETUP ARGS...  starts it in the background, to be driven by hand:
#                                REL_SETUP_PID
#   rel_setup_wait SECONDS       waits for it to end: REL_SETUP_CODE (fails on time-out)
#   rel_setup_button TEXT        the centre "X Y" of a visible button of its window ('&'
#                                ignored), once there (waits up to 60 s)
#   rel_setup_click TEXT         clicks that button with the mouse
#   rel_setup_control CLASS      "L T R B" of its first visible control of that class
#   rel_setup_message            `twprobe msgbox` of the message box it shows, once shown
#                                (waits up to 30 s)
#   rel_setup_answer BUTTON      presses that button of its message box
#   rel_uninstall [SECONDS]      silent removal with the installed uninstaller; waits
#                                until it is over (fails on time-out)
#   rel_uninstall_waiting        the scripted removal the README gives, run as it stands
#                                there: the uninstaller run in place (_?=) and waited
#                                for, then its own file and the folder removed if it
#                                succeeded; returns the uninstaller's exit code
#   REL_SEAM_SETUP               the tests' installer (installer/seam/), whose helper takes
#                                what Wine cannot show from TUNEWELL_SEAM_TOKEN (standard,
#                                elevated, elevated-other) and TUNEWELL_SEAM_HOLDERS (the
#                                Windows process ids the Restart Manager names)
#   rel_require_seam             skips unless the tests' installer is built
#   rel_hold FILE                a program holding FILE open behind a window of its own
#                                (twprobe hold): HOLD_PID (Windows), HOLD_HWND, HOLD_LOG
#   rel_startup_record           what Settings recorded for the sign-in entry (its bytes
#                                in hexadecimal), or nothing
#   rel_record_off               records the sign-in entry as switched off in Settings,
#                                as Settings > Apps > Startup does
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
#   rel_start_clean              what each test starts from: rel_require, a fresh simulated
#                                playback device where one is built (50 steps at 25, for
#                                the Tunewell it installs), rel_clean, and then the
#                                traces: REL_TRACES_BEFORE
#   rel_same_traces WHEN         the test fails unless rel_traces is REL_TRACES_BEFORE,
#                                with the difference on standard error
#   rel_installation_whole WHEN  the test fails unless the installed files, the entry in
#                                Settings > Apps and the Start menu shortcut are there
#   rel_installation_gone WHEN   the test fails unless the installation folder, the entry
#                                and the shortcut are gone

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

rel_setup() { # SETUP ARGS...
    local rc=0 setup=$1
    shift
    rel_wine_quiet "$setup" "$@" >>"$TW_ART/installer.log" 2>&1 || rc=$?
    note "$(basename "$(dirname "$setup")")/$(basename "$setup") $* exited with $rc"
    return "$rc"
}

REL_SETUP_PID=
REL_SETUP_CODE=
REL_SETUP_IMAGE=
rel_setup_start() { # SETUP ARGS...
    BENCH_LAUNCH_LOG=$TW_ART/installer-by-hand.log bench_launch "$@"
    REL_SETUP_PID=$BENCH_LAUNCHED_PID
    REL_SETUP_IMAGE=$(basename "$1")
    note "started $* by hand"
}

rel_setup_wait() { # SECONDS
    bench_wait_exit "$REL_SETUP_PID" "$1" || fail "the installer run by hand did not end within $1 s"
    REL_SETUP_CODE=$BENCH_EXIT_CODE
    note "the installer run by hand exited with $REL_SETUP_CODE"
}

# The installer's and uninstaller's window is a dialog captioned "Tunewell
# 2.0 Setup" or "Uninstall Tunewell", with its pages as dialogs inside; its
# message boxes are dialogs of the same caption with no page inside.
_rel_has_page() { probe children "$1" | awk '$4 == "#32770" { found = 1 } END { exit !found }'; }

_rel_setup_window() {
    local hwnd
    for hwnd in $(probe list | awk '$4 == "#32770" && $3 == 1 &&
            ($0 ~ /"Tunewell [0-9.]+ Setup *"$/ || $0 ~ /"Uninstall Tunewell *"$/) { print $1 }'); do
        if _rel_has_page "$hwnd"; then
            echo "$hwnd"
            return 0
        fi
    done
    return 1
}

_rel_control() { # CLASS TEXT ("-": any): "L T R B" of the first visible one
    local window
    window=$(_rel_setup_window)
    [ -n "$window" ] || return 1
    probe children "$window" | awk -v c="$1" -v t="$2" '
        { text = $0; sub(/^[^"]*"/, "", text); sub(/" [-0-9]+ [-0-9]+ [-0-9]+ [-0-9]+$/, "", text)
          gsub(/&/, "", text) }
        $3 == 1 && $4 == c && (t == "-" || text == t) { print $(NF - 3), $(NF - 2), $(NF - 1), $NF; found = 1; exit }
        END { exit !found }'
}

rel_setup_control() { retry_output 60 _rel_control "$1" -; } # CLASS

rel_setup_button() { # TEXT
    local l t r b
    read -r l t r b < <(retry_output 60 _rel_control Button "${1//&/}") ||
        fail "no button '$1' in the installer's window"
    echo "$(((l + r) / 2)) $(((t + b) / 2))"
}

# A message box comes in front of the installer's window, so it is the
# first dialog found once it is shown.
_rel_message() {
    local box
    box=$(probe msgbox --exe "$REL_SETUP_IMAGE") || return 1
    ! _rel_has_page "$(sed -n 's/^hwnd //p' <<<"$box")" && echo "$box"
}
rel_setup_message() { retry_output 30 _rel_message; }

rel_setup_answer() { # BUTTON
    rel_setup_message >/dev/null || fail "no message box to answer with $1"
    probe press "$1" --exe "$REL_SETUP_IMAGE" >/dev/null || fail "cannot press $1"
}

rel_setup_click() { # TEXT
    local x y
    read -r x y < <(rel_setup_button "$1") || fail "no button '$1' to click"
    mouse_move "$x" "$y"
    mouse_click 1
    note "clicked '$1' at $x $y"
}

# The README's own lines, run as a batch file by Wine's cmd: the one block of
# it that runs the uninstaller with _?=. It prints the exit code when it is
# not 0.
rel_uninstall_waiting() {
    local script=$TW_ART/remove.bat output code
    [ -f "$REL_INSTDIR/uninstall.exe" ] || fail "no uninstaller in $REL_INSTDIR"
    awk '/^```bat$/ { inside = 1; block = ""; next }
         /^```$/ { if (inside && block ~ /_\?=/) { printf "%s", block; found = 1; exit } inside = 0; next }
         inside { block = block $0 "\r\n" }
         END { exit !found }' "$TW_SOURCE_DIR/README.md" >"$script" ||
        fail "README.md has no scripted removal with _?="
    output=$(rel_wine_quiet cmd /c "$(win_path "$script")" 2>>"$TW_ART/installer.log" | tr -d '\r')
    echo "$output" >>"$TW_ART/installer.log"
    code=$(sed -n 's/^Not removed: exit code \([0-9]*\) *$/\1/p' <<<"$output")
    note "the README's scripted removal: exit code ${code:-0}"
    return "${code:-0}"
}

REL_SEAM_SETUP=
rel_require_seam() {
    REL_SEAM_SETUP=$(find "$TW_BUILD_DIR/installer/seam" -maxdepth 1 -name 'tunewell-*-setup.exe' \
        -print -quit 2>/dev/null)
    [ -n "$REL_SEAM_SETUP" ] || skip "the tests' installer is not built"
}

HOLD_PID=
HOLD_HWND=
HOLD_LOG=
rel_hold() { # FILE
    helper_start "hold-$(basename "$1").log" hold "$(win_path "$1")" 600
    HOLD_LOG=$HELPER_LOG
    helper_wait "$HOLD_LOG" 'hwnd 0x[0-9a-f]+|open failed .*' 30
    HOLD_PID=$(sed -n 's/^pid \([0-9]*\)$/\1/p' "$HOLD_LOG")
    HOLD_HWND=$(sed -n 's/^hwnd \(0x[0-9a-f]*\)$/\1/p' "$HOLD_LOG")
    [ -n "$HOLD_PID" ] && [ -n "$HOLD_HWND" ] || fail "nothing holds $1: $(cat "$HOLD_LOG")"
}

rel_startup_record() {
    wine reg query "$REL_STARTUP_APPROVED_KEY" /v Tunewell 2>/dev/null | tr -d '\r' |
        awk '$1 == "Tunewell" && $2 == "REG_BINARY" { print $3 }'
}

# Settings writes 03 and the time of the change (a FILETIME).
REL_RECORD_OFF=030000001779BD0117D9D101
rel_record_off() {
    wine reg add "$REL_STARTUP_APPROVED_KEY" /v Tunewell /t REG_BINARY /d "$REL_RECORD_OFF" /f \
        >/dev/null 2>&1 || fail "cannot record the sign-in entry as switched off"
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

REL_TRACES_BEFORE=
rel_start_clean() {
    rel_require
    if [ -f "$TW_FAKEAUDIOCTL" ]; then
        fakeaudio_reset 50 25
    fi
    rel_clean
    REL_TRACES_BEFORE=$(rel_traces)
}

rel_same_traces() { # WHEN
    local traces
    traces=$(rel_traces)
    [ "$traces" = "$REL_TRACES_BEFORE" ] || {
        diff <(echo "$REL_TRACES_BEFORE") <(echo "$traces") >&2 || true
        fail "files or registry entries $1"
    }
}

rel_installation_whole() { # WHEN
    local file
    for file in tunewell.exe TWHelp.chm uninstall.exe; do
        assert_true "$file $1" -- test -f "$REL_INSTDIR/$file"
    done
    assert_true "the entry in Settings > Apps $1" -- rel_key_exists "$REL_UNINSTALL_KEY"
    assert_true "the Start menu shortcut $1" -- test -f "$REL_SHORTCUT"
}

rel_installation_gone() { # WHEN
    assert_false "the installation folder $1" -- test -e "$REL_INSTDIR"
    assert_false "the entry in Settings > Apps $1" -- rel_key_exists "$REL_UNINSTALL_KEY"
    assert_false "the Start menu shortcut $1" -- test -e "$REL_SHORTCUT"
}
