#!/usr/bin/env bash
# What Wine cannot show, through the tests' installer, whose helper reads
# stand-ins from the environment (installer/twsetup.cpp, Seam): Wine gives
# every process one elevated token of the one signed-in user, and its
# Restart Manager names no program holding a file.
#  - Elevated as another account than the signed-in user's, a silent
#    installation or removal refuses with its own exit code and changes
#    nothing; by hand the installer says why and asks, No being the answer
#    that Enter gives.
#  - With a standard token Tunewell is started as any program starts another;
#    elevated, through the desktop's shell (Explorer starts it).
#  - The programs the Restart Manager names as holding the help file are
#    asked to close, exactly those, and the reinstallation goes through.
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../installer/e2e.sh
source "$TW_SOURCE_DIR/installer/e2e.sh"

rel_require_seam
rel_start_clean
icons_before=$(tray_icon_count)
built_help=$(dirname "$TW_EXE")/TWHelp.chm
installed_help=$REL_INSTDIR/TWHelp.chm

# The tests' installer with a token: SEAM_TOKEN ARGS...
seam_setup() {
    local token=$1
    shift
    (
        export TUNEWELL_SEAM_TOKEN=$token
        rel_setup "$REL_SEAM_SETUP" "$@"
    )
}

# --- elevated as another account --------------------------------------------------

code=0
seam_setup elevated-other /S || code=$?
assert_eq 5 "$code" "the exit code of a silent installation elevated as another account"
rel_same_traces "after a silent installation elevated as another account"

export TUNEWELL_SEAM_TOKEN=elevated-other
rel_setup_start "$REL_SEAM_SETUP"
unset TUNEWELL_SEAM_TOKEN
box=$(rel_setup_message) || fail "no question about the account"
screenshot other-account
assert_contains 'This runs as SEAM\\Administrator, but ' "$box" "the question about the account"
assert_contains 'is signed in to Windows.' "$box" "the question about the account"
assert_contains 'Go on for SEAM\\Administrator anyway?' "$box" "the question about the account"
assert_contains 'button Yes' "$box" "the question's answers"
assert_contains 'button No' "$box" "the question's answers"
# Enter, with the pointer on the question: its default answer.
read -r l t r b <<<"$(probe_get "$(sed -n 's/^hwnd //p' <<<"$box")" rect)"
mouse_move $(((l + r) / 2)) $((t + 10))
key Return
rel_setup_wait 60
assert_eq 1 "$REL_SETUP_CODE" "the exit code when the user keeps the default answer"
rel_same_traces "after the question about the account"

# Installed by the tests' installer, so that its uninstaller reads the stand-ins too.
rel_setup "$REL_SEAM_SETUP" /S || fail "the installation failed"
code=0
(
    export TUNEWELL_SEAM_TOKEN=elevated-other
    rel_uninstall_waiting
) || code=$?
assert_eq 5 "$code" "the exit code of a silent removal elevated as another account"
rel_installation_whole "after a refused removal"

# --- how Tunewell is started ----------------------------------------------------------

# Each row: the token | the image of the process that started Tunewell
# ("-": a process that has ended, the installer).
while IFS='|' read -r token parent; do
    seam_setup "$token" /S /START || fail "the installation with the token '$token' failed"
    pid=$(retry_output 60 rel_tunewell_pids) || fail "Tunewell was not started (token '$token')"
    started_by=$(probe parent "$pid" | tr -d '\r')
    note "token '$token': Tunewell was started by $started_by"
    assert_eq "$parent" "${started_by##* image }" "what started Tunewell with the token '$token'"
    wait_value 60 "$((icons_before + 1))" tray_icon_count
    rel_close_all 30 || fail "Tunewell did not close"
    wait_value 60 "$icons_before" tray_icon_count
done <<EOF
standard|-
elevated|explorer.exe
EOF

# --- what the Restart Manager names -------------------------------------------------------

printf 'x' >>"$installed_help"
rel_hold "$installed_help"
holder_hwnd=$HOLD_HWND
holder_pid=$HOLD_PID
# A program the Restart Manager does not name stays as it is.
helper_start bystander.log window 600
helper_wait bystander.log 'hwnd 0x[0-9a-f]+' 30
bystander=$(sed -n 's/^hwnd //p' "$TW_ART/bystander.log")
(
    export TUNEWELL_SEAM_HOLDERS=$holder_pid
    rel_setup "$REL_SEAM_SETUP" /S
) || fail "the reinstallation with the help file held failed"
assert_true "the holder's window closed" -- probe gone "$holder_hwnd" --wait 10
assert_true "the bystander's window kept" -- probe info "$bystander"
assert_true "the help file replaced" -- cmp -s "$built_help" "$installed_help"

rel_uninstall 90
rel_same_traces "after the removal"
