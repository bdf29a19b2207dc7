; Tunewell's installer: a 64-bit, per-user installation that needs no
; administrator rights. Built by installer/CMakeLists.txt, which passes:
;   VERSION       "2.0"            what the user sees
;   FILE_VERSION  "2.0.0.0"        the four-part version of the files
;   EXE_FILE      tunewell.exe     the program
;   HELP_FILE     TWHelp.chm       its help, installed beside it
;   ICON_FILE     tunewell.ico     the loudspeaker, for setup and uninstall
;   OUT_FILE      the installer to write
;
; Command line (all optional, also for a silent installation with /S):
;   /AUTOSTART=1   start Tunewell when the user signs in (=0: don't)
;   /START         start Tunewell at the end of a silent installation
;   /D=<folder>    install somewhere else (NSIS's own; must come last)
; A silent installation starts Tunewell only with /START, or when it closed
; a running Tunewell to replace it. An interactive one offers to start it on
; its last page.

Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user

!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh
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

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\tunewell.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed. Look for the loudspeaker in the notification area: rest the mouse on it to see the volume, turn the wheel to change it, double-click it for the menu."

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var WasRunning   ; 1 when a running Tunewell was closed to replace it
Var StartAfter   ; 1 when /START asks for Tunewell at the end of a silent run

; Closes every running Tunewell of this session the way Windows asks a
; program to close: WM_CLOSE to its application window, whose class name the
; program keeps stable for this. Waits for each process to end, so that its
; files can be replaced or removed. Sets $WasRunning; aborts when a Tunewell
; does not end and the user gives up (a silent run gives up at once).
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
    ; SYNCHRONIZE: enough to wait for the process.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0) i'
    ${If} $2 P<> 0
      ; WAIT_OBJECT_0 (0) once the process has ended.
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_TIMEOUT}) i .r3'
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

Section "-Close the running Tunewell"
  Call CloseTunewell
SectionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=tunewell.exe" "${EXE_FILE}"
  File "/oname=TWHelp.chm" "${HELP_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; One shortcut straight in the Start menu's programs; it starts Tunewell in
  ; its own folder.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tunewell.exe" "" \
    "$INSTDIR\tunewell.exe" 0 SW_SHOWNORMAL "" "Change the volume from the notification area"

  ; Settings > Apps lists the installation for this user.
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

  ; The sign-in entry is whatever this installation chooses: the section
  ; below writes it again when it is chosen.
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
SectionEnd

Section /o "Start ${PRODUCT} when I sign in" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\tunewell.exe"'
  ; Ticking the box again overrides an earlier "off" in Settings.
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${PRODUCT}"
SectionEnd

Section "-Start Tunewell after a silent installation"
  ${If} ${Silent}
    ${If} $StartAfter = 1
    ${OrIf} $WasRunning = 1
      SetOutPath "$INSTDIR"
      Exec '"$INSTDIR\tunewell.exe"'
    ${EndIf}
  ${EndIf}
SectionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $WasRunning 0
  StrCpy $StartAfter 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "=0"
      !insertmacro UnselectSection ${SecAutostart}
    ${Else}
      !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/START" $R1
  ${IfNot} ${Errors}
    ${If} $R1 != "=0"
      StrCpy $StartAfter 1
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.CloseTunewell

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; Only what the installer put there: anything else the user keeps in the
  ; folder stays, and so does the folder then.
  Delete "$INSTDIR\tunewell.exe"
  Delete "$INSTDIR\TWHelp.chm"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  SetShellVarContext current
  StrCpy $WasRunning 0
FunctionEnd
