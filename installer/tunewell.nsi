; Tunewell's installer: a 64-bit, per-user installation that needs no
; administrator rights. Built by installer/CMakeLists.txt, which passes:
;   VERSION       "2.0"            what the user sees
;   FILE_VERSION  "2.0.0.0"        the four-part version of the files
;   EXE_FILE      tunewell.exe     the program
;   HELP_FILE     TWHelp.chm       its help, installed beside it
;   ICON_FILE     tunewell.ico     the loudspeaker, for setup and uninstall
;   HELPER_FILE   twsetup.exe      the installer's helper (twsetup.cpp), which
;                                  setup and uninstall carry and run from their
;                                  plug-in folder
;   OUT_FILE      the installer to write
;   PLUGINS_DIR   a signed release: a folder of signed copies of the NSIS
;                 plug-ins this script uses (installer/sign_plugins.sh), packed
;                 instead of the system's
;
; Command line (all optional, also for a silent installation with /S):
;   /AUTOSTART=1   start Tunewell when the user signs in (=0: don't). Without
;                  it the choice stays as it is: an update keeps the sign-in
;                  entry and what Settings recorded for it
;   /START         start Tunewell at the end of a silent installation
;   /D=<folder>    install somewhere else (NSIS's own; must come last, without
;                  quotes). A folder Setup cannot use is refused, never swapped
;                  for another
; A silent installation starts Tunewell only with /START, or when it closed
; a running Tunewell to replace it. An interactive one offers to start it on
; its last page. Run elevated, it starts Tunewell through the desktop's shell,
; so that Tunewell never runs elevated.
;
; Exit codes, of setup.exe and of uninstall.exe run in place (_?=):
;   0  done
;   1  the user cancelled
;   2  failed: a file could not be written or removed, the folder cannot be
;      written, /D= names no usable folder, or Tunewell could not be started
;   3  in use: a Tunewell that could not be ended (a silent run ends one that
;      does not close in time)
;   4  in use: a program kept Tunewell's help file open
;   5  refused: run elevated as another account than the one signed in to
;      Windows (a silent run; by hand, Setup asks)
; The winget manifest (make_manifests.py) reads the two "in use" codes here.
; A failed run leaves no Settings entry, shortcut or sign-in entry pointing at
; files that are not there.

Target amd64-unicode
; A signed release packs its signed copies of NSIS's plug-ins. makensis takes
; a plug-in from the folder it read last: Target reads the system's, so the
; signed copies' folder must be added after it (before, the system's would
; win without a word). The release checks that every plug-in inside is signed.
!ifdef PLUGINS_DIR
  !addplugindir /amd64-unicode "${PLUGINS_DIR}"
!endif
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
; Every file written or removed is checked: a file that cannot be written
; stops the installation (a silent one at once) instead of being skipped.
AllowSkipFiles off

!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh
!include WordFunc.nsh
!include MUI2.nsh

!define PRODUCT "Tunewell"
!define PUBLISHER "The Tunewell developers"
; The home page; scripts/release.sh --home-page passes the real one.
!ifndef WEBSITE
  !define WEBSITE "https://tunewell.example.org/"
!endif
!define APP_WINDOW_CLASS "TunewellApplication"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where Settings > Apps > Startup records that the user switched an entry off.
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; How long a running Tunewell gets to close, in milliseconds.
!define CLOSE_TIMEOUT 15000
; How long what holds the help file gets to let it go, in seconds.
!define HELP_CLOSE_SECONDS 10
; The exit codes above.
!define EXIT_FAILED "2"
!define EXIT_IN_USE "3"
!define EXIT_FILE_IN_USE "4"
!define EXIT_OTHER_ACCOUNT "5"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "Uninstall ${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
; The files inside keep no time of the build (they are installed with the
; time of the installation), so that one commit always gives the same
; installer.
SetDateSave off

; A signed release (scripts/release.sh --sign): SIGN_SCRIPT signs the
; uninstaller before it goes into the installer, then the finished installer.
; It takes the certificate and its password from the environment: makensis
; prints these commands.
!ifdef SIGN_SCRIPT
  !uninstfinalize 'bash "${SIGN_SCRIPT}" "%1" uninstall.exe' = 0
  !finalize 'bash "${SIGN_SCRIPT}" "%1" setup.exe' = 0
!endif
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the last installation went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails hide
ShowUninstDetails hide

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "tunewell-${VERSION}-setup.exe"
VIAddVersionKey /LANG=1033 "InternalName" "tunewell-${VERSION}-setup"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\tunewell.exe"
!define MUI_FINISHPAGE_RUN_FUNCTION StartTunewell
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed. Look for the loudspeaker in the notification area: rest the mouse on it to see the volume, turn the wheel to change it, double-click it for the menu."

!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var WasRunning     ; 1 when a running Tunewell was closed to replace it
Var StartAfter     ; 1 when /START asks for Tunewell at the end of a silent run
Var Token          ; whom Setup runs as (twsetup token): 0 a standard token,
                   ; 1 elevated as the signed-in user, 2 elevated as another account
Var HelperCode     ; the helper's exit code ("error" when it did not run)
Var Answer         ; the helper's text
Var FreshInstall   ; 1 when no earlier installation was registered
Var Written        ; how far this run got: 1 the program, 2 its help, 3 the
                   ; uninstaller, 4 the shortcut, 5 the entry in Settings > Apps
; The sign-in choice: /AUTOSTART ("", 0 or 1), whether the entry existed, whether
; Settings recorded it as switched off, and whether the box started ticked.
Var AutostartOption
Var RunEntryBefore
Var StartupOff
Var BoxAtStart

; --- the helper -----------------------------------------------------------------

; Runs the helper with ARGS: $HelperCode and $Answer. The text comes through a
; file, in UTF-16: names and the system's messages need not be ASCII.
!macro HELPER PREFIX ARGS
  Delete "$PLUGINSDIR\answer.txt"
  ClearErrors
  ExecWait '"$PLUGINSDIR\twsetup.exe" --out "$PLUGINSDIR\answer.txt" ${ARGS}' $HelperCode
  ${If} ${Errors}
    StrCpy $HelperCode "error"
  ${EndIf}
  Call ${PREFIX}ReadAnswer
!macroend
; In the installer's own functions and sections.
!define HELPER '!insertmacro HELPER ""'

!macro DEFINE_READ_ANSWER prefix
Function ${prefix}ReadAnswer
  Push $0
  Push $1
  StrCpy $Answer ""
  ClearErrors
  FileOpen $0 "$PLUGINSDIR\answer.txt" r
  ${IfNot} ${Errors}
    ${Do}
      FileReadUTF16LE $0 $1
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      StrCpy $Answer "$Answer$1"
    ${Loop}
    FileClose $0
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_READ_ANSWER ""
!insertmacro DEFINE_READ_ANSWER "un."

; --- whom Setup runs as ------------------------------------------------------------

; A per-user installation belongs to the user signed in to Windows. Run
; elevated as that user (Run as administrator, an elevated terminal), it
; installs as always. Elevated with another account's password, everything
; would go to that account's profile: a silent run refuses, and by hand Setup
; says why and asks, No being the default. The texts name what is at stake.
!macro DEFINE_CHECK_ACCOUNT prefix WHAT
Function ${prefix}CheckAccount
  !insertmacro HELPER "${prefix}" "token"
  StrCpy $Token $HelperCode
  ${If} $Token == 0
  ${OrIf} $Token == 1
    Return
  ${EndIf}
  ${If} $Token != 2
    MessageBox MB_OK|MB_ICONSTOP "Setup cannot tell which account it runs as.$\r$\n$\r$\n$Answer" /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
  ; The account the token belongs to, then the signed-in user's.
  ${WordFind} "$Answer" "$\r$\n" "+1" $R1
  ClearErrors
  ${WordFind} "$Answer" "$\r$\n" "E+2" $R2
  ${If} ${Errors}
  ${OrIf} $R2 == ""
    StrCpy $R2 "nobody"
  ${EndIf}
  ${If} ${Silent}
    SetErrorLevel ${EXIT_OTHER_ACCOUNT}
    Quit
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
    "This runs as $R1, but $R2 is signed in to Windows.$\r$\n$\r$\n${WHAT}$\r$\n$\r$\nTo do it for $R2, run it again without $\"Run as administrator$\" and without another account's password.$\r$\n$\r$\nGo on for $R1 anyway?" \
    IDYES goOn
  SetErrorLevel 1
  Quit
  goOn:
FunctionEnd
!macroend
!insertmacro DEFINE_CHECK_ACCOUNT "" \
  "${PRODUCT} installs for one account only: it would go to the profile of $R1 (the program, its Start menu shortcut, its sign-in entry, its entry in Settings > Apps), and $R2 would not have it."
!insertmacro DEFINE_CHECK_ACCOUNT "un." \
  "The uninstaller would remove the files of $R2's ${PRODUCT}, but look for its entries (Start menu, sign-in, Settings > Apps) in the profile of $R1, and leave $R2's behind."

; --- starting Tunewell ---------------------------------------------------------------

; With a standard token, as any program starts another. Elevated, through the
; desktop's shell, so that Tunewell runs as the signed-in user does and not
; elevated: an elevated Tunewell would be out of reach of the next installer
; that is not, and of the shell's own messages.
!macro DEFINE_START_TUNEWELL prefix
Function ${prefix}StartTunewell
  ${If} $Token == 0
    SetOutPath "$INSTDIR"
    ClearErrors
    Exec '"$INSTDIR\tunewell.exe"'
    ${IfNot} ${Errors}
      Return
    ${EndIf}
    StrCpy $Answer "Windows did not start it."
  ${Else}
    !insertmacro HELPER "${prefix}" 'start "$INSTDIR\tunewell.exe" "$INSTDIR"'
    ${If} $HelperCode == 0
      Return
    ${EndIf}
  ${EndIf}
  DetailPrint "${PRODUCT} could not be started: $Answer"
  SetErrorLevel ${EXIT_FAILED}
  MessageBox MB_OK|MB_ICONEXCLAMATION \
    "${PRODUCT} could not be started:$\r$\n$Answer$\r$\n$\r$\nStart it from the Start menu." /SD IDOK
FunctionEnd
!macroend
!insertmacro DEFINE_START_TUNEWELL ""
!insertmacro DEFINE_START_TUNEWELL "un."

; After a failed run, the Tunewell it closed runs again, unless one still
; does (one that could not be ended); the exit code stays the failure's.
!macro DEFINE_RESTART_TUNEWELL prefix
Function ${prefix}RestartTunewell
  ${If} $WasRunning = 1
  ${AndIf} ${FileExists} "$INSTDIR\tunewell.exe"
    FindWindow $0 "${APP_WINDOW_CLASS}"
    ${If} $0 = 0
      GetErrorLevel $1
      Call ${prefix}StartTunewell
      SetErrorLevel $1
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_RESTART_TUNEWELL ""
!insertmacro DEFINE_RESTART_TUNEWELL "un."

; --- closing what holds the files ---------------------------------------------------------

; Closes every running Tunewell of this session the way Windows asks a
; program to close: WM_CLOSE to its application window, whose class name the
; program keeps stable for this. Waits for each process to end, so that its
; files can be replaced or removed. A silent run ends a Tunewell that has not
; closed within CLOSE_TIMEOUT (it keeps no settings, so nothing is lost);
; by hand the user gets Retry. Sets $WasRunning; aborts with EXIT_IN_USE when a
; Tunewell stays.
!macro DEFINE_CLOSE_TUNEWELL prefix
Function ${prefix}CloseTunewell
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $WasRunning 0
  ${Do}
    FindWindow $0 "${APP_WINDOW_CLASS}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    StrCpy $WasRunning 1
    DetailPrint "Closing the running ${PRODUCT}"
    StrCpy $1 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
    ; SYNCHRONIZE to wait for the process, PROCESS_TERMINATE to end it.
    System::Call 'kernel32::OpenProcess(i 0x00100001, i 0, i r1) p .r2'
    ${If} $2 P= 0
      ; Not ours to end (one running elevated): waiting is still allowed.
      System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    ${EndIf}
    System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0) i'
    ${If} $2 P<> 0
      ; WAIT_OBJECT_0 (0) once the process has ended.
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_TIMEOUT}) i .r3'
      ${If} $3 <> 0
      ${AndIf} ${Silent}
        DetailPrint "${PRODUCT} did not close; ending it"
        System::Call 'kernel32::TerminateProcess(p r2, i 1) i'
        System::Call 'kernel32::WaitForSingleObject(p r2, i 5000) i .r3'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r2)'
    ${Else}
      ; No handle on the process: wait for its window to go instead.
      ${For} $1 1 150
        System::Call 'user32::IsWindow(p r0) i .r3'
        ${If} $3 = 0
          ${Break}
        ${EndIf}
        Sleep 100
      ${Next}
    ${EndIf}
    ${If} $3 <> 0
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is still running and did not close. Exit it from its menu (double-click the loudspeaker, then Exit) and click Retry." \
        /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_IN_USE}
      Abort "${PRODUCT} is still running."
      retry:
    ${EndIf}
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_TUNEWELL ""
!insertmacro DEFINE_CLOSE_TUNEWELL "un."

; The help viewer keeps TWHelp.chm open after Tunewell has gone. The helper
; closes its windows that show this file, and the programs that the Restart
; Manager names as holding it, and waits up to HELP_CLOSE_SECONDS for the file
; to be free. A program that keeps it: Retry by hand, EXIT_FILE_IN_USE silently.
!macro DEFINE_CLOSE_HELP prefix
Function ${prefix}CloseHelp
  ${Do}
    !insertmacro HELPER "${prefix}" 'close-help "$INSTDIR\TWHelp.chm" ${HELP_CLOSE_SECONDS}'
    ${If} $HelperCode == 0
      ${Break}
    ${EndIf}
    ${If} $HelperCode != 3
      MessageBox MB_OK|MB_ICONSTOP "Setup cannot tell what holds ${PRODUCT}'s help.$\r$\n$\r$\n$Answer" /SD IDOK
      SetErrorLevel ${EXIT_FAILED}
      Abort "Setup cannot tell what holds ${PRODUCT}'s help."
    ${EndIf}
    DetailPrint "${PRODUCT}'s help is open in: $Answer"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT}'s help is still open in:$\r$\n$Answer$\r$\n$\r$\nClose it and click Retry." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_FILE_IN_USE}
    Abort "${PRODUCT}'s help is still open."
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_HELP ""
!insertmacro DEFINE_CLOSE_HELP "un."

; --- where to install ------------------------------------------------------------------

; NSIS takes /D= only last and unquoted, and when it finds the path unusable
; (not a full path, a drive's root, through a file) it silently installs into
; the earlier installation's folder or the default one instead. An
; installation goes where it was asked to, or nowhere.
Function CheckInstallDirOption
  System::Call 'kernel32::GetCommandLineW() t .R0'
  ClearErrors
  ${WordFindS} "$R0" "/D=" "E-1}" $R1
  ${If} ${Errors}
    Return
  ${EndIf}
  ; NSIS drops the backslashes at the end; a quote there was never NSIS's.
  ${Do}
    StrCpy $R2 $R1 1 -1
    ${If} $R2 != "\"
    ${AndIf} $R2 != '"'
      ${Break}
    ${EndIf}
    StrCpy $R1 $R1 -1
  ${Loop}
  ${If} $R1 != $INSTDIR
    MessageBox MB_OK|MB_ICONSTOP \
      "Setup cannot install into $\"$R1$\". /D= takes the full path of a folder, comes last on the command line, and has no quotes." \
      /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
FunctionEnd

; The directory page lets the user go on only to a folder Setup can write to.
Function DirectoryLeave
  ${HELPER} 'writable "$INSTDIR"'
  ${If} $HelperCode != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "Setup cannot install into $INSTDIR.$\r$\n$\r$\n$Answer$\r$\n$\r$\nChoose another folder."
    Abort
  ${EndIf}
FunctionEnd

; --- the installation --------------------------------------------------------------------

; After a step that sets the error flag on failure.
!macro CHECK_DONE WHAT
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Setup could not ${WHAT}." /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Abort "Setup could not ${WHAT}."
  ${EndIf}
!macroend

Section "-Check the folder"
  ; Before anything is changed: a silent run has had no directory page.
  ${HELPER} 'writable "$INSTDIR"'
  ${If} $HelperCode != 0
    MessageBox MB_OK|MB_ICONSTOP "Setup cannot install into $INSTDIR.$\r$\n$\r$\n$Answer" /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Abort "Setup cannot install into $INSTDIR."
  ${EndIf}
SectionEnd

Section "-Close what holds the files"
  Call CloseTunewell
  Call CloseHelp
SectionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  ClearErrors
  SetOutPath "$INSTDIR"
  !insertmacro CHECK_DONE "create the folder $INSTDIR"
  ; A file that cannot be written stops here (AllowSkipFiles off): Retry or
  ; Cancel by hand, failure when silent.
  File "/oname=tunewell.exe" "${EXE_FILE}"
  StrCpy $Written 1
  File "/oname=TWHelp.chm" "${HELP_FILE}"
  StrCpy $Written 2
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  !insertmacro CHECK_DONE "write $INSTDIR\uninstall.exe"
  StrCpy $Written 3

  ; One shortcut straight in the Start menu's programs; it starts Tunewell in
  ; its own folder.
  ClearErrors
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tunewell.exe" "" \
    "$INSTDIR\tunewell.exe" 0 SW_SHOWNORMAL "" "Change the volume from the notification area"
  !insertmacro CHECK_DONE "write the Start menu shortcut"
  StrCpy $Written 4

  ; Settings > Apps lists the installation for this user.
  StrCpy $Written 5
  ClearErrors
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tunewell.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  !insertmacro CHECK_DONE "write the entry in Settings > Apps"
SectionEnd

Section /o "Start ${PRODUCT} when I sign in" SecAutostart
  ; What the box's state means is decided below, from how it started.
SectionEnd

; The sign-in choice is the user's: an update keeps it. Ticked, the entry is
; written for this installation's folder. The "off" that Settings recorded
; goes only on an explicit choice to start at sign-in: /AUTOSTART=1, or a
; box that started unticked and was ticked. Unticked, the entry goes when the
; box started ticked or /AUTOSTART=0 asks; a box that started unticked and
; stayed so keeps an entry that Settings switched off (its path follows the
; installation's folder).
Section "-Sign-in entry"
  ${If} ${SectionIsSelected} ${SecAutostart}
    ClearErrors
    WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\tunewell.exe"'
    !insertmacro CHECK_DONE "write the sign-in entry"
    ${If} $BoxAtStart == 0
    ${OrIf} $AutostartOption == 1
      DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${PRODUCT}"
    ${EndIf}
  ${ElseIf} $BoxAtStart == 1
  ${OrIf} $AutostartOption == 0
    ${If} $RunEntryBefore == 1
      ClearErrors
      DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
      !insertmacro CHECK_DONE "remove the sign-in entry"
    ${EndIf}
  ${ElseIf} $RunEntryBefore == 1
    ClearErrors
    WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\tunewell.exe"'
    !insertmacro CHECK_DONE "write the sign-in entry"
  ${EndIf}
SectionEnd

Section "-Start Tunewell after a silent installation"
  ${If} ${Silent}
    ${If} $StartAfter = 1
    ${OrIf} $WasRunning = 1
      Call StartTunewell
    ${EndIf}
  ${EndIf}
SectionEnd

; --- the sign-in choice ----------------------------------------------------------------

; The box starts as the choice is now: ticked when the sign-in entry exists
; and Settings has not switched it off, unticked otherwise; /AUTOSTART sets it.
Function ReadSigninChoice
  ClearErrors
  ReadRegStr $R0 HKCU "${RUN_KEY}" "${PRODUCT}"
  ${If} ${Errors}
    StrCpy $RunEntryBefore 0
  ${Else}
    StrCpy $RunEntryBefore 1
  ${EndIf}
  ${HELPER} 'startup-approved "${PRODUCT}"'
  ${If} $HelperCode == 2
    StrCpy $StartupOff 1
  ${Else}
    StrCpy $StartupOff 0
  ${EndIf}
  StrCpy $AutostartOption ""
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "=0"
      StrCpy $AutostartOption 0
    ${Else}
      StrCpy $AutostartOption 1
    ${EndIf}
  ${EndIf}
  StrCpy $BoxAtStart 0
  ${If} $AutostartOption == 1
    StrCpy $BoxAtStart 1
  ${ElseIf} $AutostartOption == ""
  ${AndIf} $RunEntryBefore == 1
  ${AndIf} $StartupOff == 0
    StrCpy $BoxAtStart 1
  ${EndIf}
  ${If} $BoxAtStart == 1
    !insertmacro SelectSection ${SecAutostart}
  ${Else}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $WasRunning 0
  StrCpy $StartAfter 0
  StrCpy $Written 0
  InitPluginsDir
  File "/oname=$PLUGINSDIR\twsetup.exe" "${HELPER_FILE}"
  Call CheckAccount
  Call CheckInstallDirOption
  ClearErrors
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} ${Errors}
    StrCpy $FreshInstall 1
  ${Else}
    StrCpy $FreshInstall 0
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/START" $R1
  ${IfNot} ${Errors}
    ${If} $R1 != "=0"
      StrCpy $StartAfter 1
    ${EndIf}
  ${EndIf}
  Call ReadSigninChoice
FunctionEnd

; A failed first installation takes back what it wrote, and only that; a
; failed update leaves the earlier installation, whose entries point at files
; that are still there. A Tunewell closed to be replaced runs again.
Function .onInstFailed
  ${If} $FreshInstall == 1
    ${If} $Written >= 5
      DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
    ${If} $Written >= 4
      Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ${EndIf}
    ${If} $Written >= 3
      Delete "$INSTDIR\uninstall.exe"
    ${EndIf}
    ${If} $Written >= 2
      Delete "$INSTDIR\TWHelp.chm"
    ${EndIf}
    ${If} $Written >= 1
      Delete "$INSTDIR\tunewell.exe"
    ${EndIf}
    RMDir "$INSTDIR"
  ${EndIf}
  Call RestartTunewell
FunctionEnd

; --- the removal ----------------------------------------------------------------------------

; Deletes the file on the stack; by hand Retry or Cancel, silently failure.
Function un.DeleteChecked
  Exch $0
  ${Do}
    ClearErrors
    Delete "$0"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 cannot be removed. Close what uses it and click Retry." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_FAILED}
    Abort "$0 cannot be removed."
    retry:
  ${Loop}
  Pop $0
FunctionEnd
!define DeleteChecked "!insertmacro DeleteChecked"
!macro DeleteChecked FILE
  Push "${FILE}"
  Call un.DeleteChecked
!macroend

; Removes what the installer put there and nothing else, the program first:
; while it cannot go, everything stays as it was. What points at the program
; (shortcut, sign-in entry) goes with it; the entry in Settings > Apps goes
; last, once nothing it could still remove is left.
Section "Uninstall"
  Call un.CloseTunewell
  Call un.CloseHelp

  ${DeleteChecked} "$INSTDIR\tunewell.exe"
  ${DeleteChecked} "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${PRODUCT}"
  ${DeleteChecked} "$INSTDIR\TWHelp.chm"

  ClearErrors
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} ${Errors}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayName"
    ${If} $0 != ""
      SetErrorLevel ${EXIT_FAILED}
      Abort "The entry in Settings > Apps cannot be removed."
    ${EndIf}
  ${EndIf}
  ; Run in place (_?=), the uninstaller cannot remove itself; whoever ran it
  ; so removes it and the folder afterwards.
  ${If} $EXEDIR != $INSTDIR
    ${DeleteChecked} "$INSTDIR\uninstall.exe"
    ; Anything else the user keeps in the folder stays, and so does the folder then.
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd

; A removal that failed left the program in place: the Tunewell it closed runs again.
Function un.onUninstFailed
  Call un.RestartTunewell
FunctionEnd

Function un.onInit
  SetShellVarContext current
  StrCpy $WasRunning 0
  InitPluginsDir
  File "/oname=$PLUGINSDIR\twsetup.exe" "${HELPER_FILE}"
  Call un.CheckAccount
FunctionEnd
