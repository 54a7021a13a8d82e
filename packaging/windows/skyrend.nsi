; The Windows installer of Korvania: Skyrend (makensis, from make_packages.sh, which defines
; VERSION, VERSION4, STAGE, OUTFILE, ICON and UNINSTALL_LIST).
;
; Silent use:   setup.exe /S [/DESKTOP] [/D=C:\Games\Skyrend]      (/D last, unquoted)
;               uninstall.exe /S [/DELETESAVES]
; The uninstaller removes the files it installed, one by one (never a whole folder it did not
; make), and leaves the player's saves in %APPDATA%\Korvania\Skyrend unless asked.
Unicode true
; A 64-bit installer for the 64-bit game (it runs under a Wine without its 32-bit half too).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define GAME_NAME "Korvania: Skyrend"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaniaSkyrend"
!define SETTINGS_KEY "Software\Korvania\Skyrend"

Name "${GAME_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Korvania\Skyrend"
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"
BrandingText "${GAME_NAME} ${VERSION}"

VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${GAME_NAME}"
VIAddVersionKey "FileDescription" "${GAME_NAME} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Korvania"
VIAddVersionKey "LegalCopyright" "See licences\ in the installed folder"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\skyrend.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Play ${GAME_NAME} now"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "${GAME_NAME} (required)" SecGame
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Korvania"
  CreateShortcut "$SMPROGRAMS\Korvania\Skyrend.lnk" "$INSTDIR\skyrend.exe" "" "$INSTDIR\skyrend.exe" 0
  CreateShortcut "$SMPROGRAMS\Korvania\Uninstall Skyrend.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${GAME_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvania"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\skyrend.exe$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\Korvania Skyrend.lnk" "$INSTDIR\skyrend.exe" "" "$INSTDIR\skyrend.exe" 0
SectionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${GAME_NAME} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  ; /DESKTOP on the command line ticks the desktop shortcut (for silent installs).
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Section "un.${GAME_NAME}" UnSecGame
  SectionIn RO
  SetShellVarContext all
  Delete "$DESKTOP\Korvania Skyrend.lnk"
  Delete "$SMPROGRAMS\Korvania\Skyrend.lnk"
  Delete "$SMPROGRAMS\Korvania\Uninstall Skyrend.lnk"
  RMDir "$SMPROGRAMS\Korvania"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Korvania"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Korvania"
SectionEnd

Section /o "un.Saved progress, scores and options" UnSecSaves
  ; The player's own folder (SDL's per-user folder), not the machine's.
  SetShellVarContext current
  RMDir /r "$APPDATA\Korvania\Skyrend"
  RMDir "$APPDATA\Korvania"
SectionEnd

Function un.onInit
  ; /DELETESAVES on the command line ticks the saves (for silent uninstalls).
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DELETESAVES" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecSaves} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
