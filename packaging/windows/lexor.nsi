; Lexor's Windows installer, in Russian: a per-user install without
; administrator rights into %LOCALAPPDATA%\Programs\Lexor, a Start-menu
; entry, an optional autostart and an uninstaller in the system's list of
; programs. Installs and uninstalls silently with /S.
;
; scripts/windows.sh --installer STAGE builds it; by hand:
;   makensis -INPUTCHARSET UTF8 -DSTAGE=folder -DFILE_LIST=list.nsh \
;            -DDISPLAY_VERSION="1.7 beta" -DNUMERIC_VERSION=1.7.0.170 \
;            -DOUTFILE=lexor-1.7-beta-setup.exe lexor.nsi
; STAGE is the program's folder as the zip holds it; FILE_LIST defines two
; macros made from it: PROGRAM_FILES_DELETE, a Delete for each of its files
; and an RMDir for each of its subfolders, deepest first, and
; PROGRAM_FOLDERS_CLEAR, an RMDir /r for each subfolder.
;
; The program takes an uninstall.exe beside lexor.exe as the sign of an
; installed copy and then keeps its settings and dictionaries in
; %APPDATA%\Lexor. Neither the installer nor the uninstaller touches that
; folder, so an upgrade or a removal keeps the user's words. The program
; also owns its autostart entry: the installer asks lexor.exe to write it
; (--autostart on) and the uninstaller to take it away (--autostart off).

!ifndef STAGE | FILE_LIST | DISPLAY_VERSION | NUMERIC_VERSION | OUTFILE
  !error "STAGE, FILE_LIST, DISPLAY_VERSION, NUMERIC_VERSION and OUTFILE must be defined (-D); scripts/windows.sh --installer does it"
!endif

Unicode true
; Lexor is a 64-bit program, so its installer may be one too.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user
; A file that cannot be written stops the install rather than leave a
; program of two versions.
AllowSkipFiles off

!define PRODUCT "Lexor"
!define PUBLISHER "The Lexor developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lexor"
!define HELP_LINK "Lexor — справка"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${DISPLAY_VERSION}"
InstallDir "$LOCALAPPDATA\Programs\Lexor"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!include "${FILE_LIST}"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ABORTWARNING
!define MUI_ICON "${__FILEDIR__}/../../resources/windows/lexor.ico"
!define MUI_UNICON "${__FILEDIR__}/../../resources/windows/lexor.ico"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${__FILEDIR__}/../../LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE CheckClosed
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\lexor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Lexor"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Lexor будет удалён из этой папки. Ваши словари и настройки в папке %APPDATA%\Lexor останутся."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_PRE un.CheckClosed
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${NUMERIC_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${PRODUCT} ${DISPLAY_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "GPL-3.0-or-later"

; A running Lexor holds lexor.exe and its DLLs open, and Windows then
; refuses to replace or delete them: a file Windows executes cannot be
; opened for writing. Asked before a single file is touched, so a refusal
; leaves the folder as it was. A silent run takes "Cancel" and ends with
; exit code 2.
!macro CHECK_CLOSED un
Function ${un}CheckClosed
  retry:
  StrCpy $0 ""
  StrCpy $1 "lexor.exe"
  Call ${un}CheckFileClosed
  StrCpy $1 "lexor-dict.exe"
  Call ${un}CheckFileClosed
  ${If} $0 == "busy"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Lexor сейчас запущен. Закройте его (меню значка в области уведомлений, «Выход») и повторите попытку." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; $0 becomes "busy" when the program $1 in $INSTDIR is running, and stays
; as it was otherwise.
Function ${un}CheckFileClosed
  ${If} ${FileExists} "$INSTDIR\$1"
    ClearErrors
    FileOpen $2 "$INSTDIR\$1" a
    ${If} ${Errors}
      StrCpy $0 "busy"
    ${Else}
      FileClose $2
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CHECK_CLOSED ""
!insertmacro CHECK_CLOSED "un."

Function .onInit
  SetShellVarContext current
  ; A silent run shows no pages, so it asks here, with /D= applied.
  ${If} ${Silent}
    Call CheckClosed
  ${EndIf}
FunctionEnd

Section "Lexor" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; An upgrade: Qt loads every DLL in its plugin folders, so those folders
  ; are emptied first, and a plugin the new version no longer ships goes.
  ; Only over an install of ours, which the uninstaller marks.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    !insertmacro PROGRAM_FOLDERS_CLEAR
  ${EndIf}
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Lexor.lnk" "$INSTDIR\lexor.exe" "" "$INSTDIR\lexor.exe" 0
  !if /FileExists "${STAGE}/lexor-help.html"
    CreateShortcut "$SMPROGRAMS\${HELP_LINK}.lnk" "$INSTDIR\lexor-help.html"
  !endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${DISPLAY_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${DISPLAY_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lexor.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Запускать Lexor при входе в Windows" SecAutostart
  ExecWait '"$INSTDIR\lexor.exe" --autostart on' $0
  ${If} $0 != 0
    DetailPrint "lexor.exe --autostart on: код $0"
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext current
  ${If} ${Silent}
    Call un.CheckClosed
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ${If} ${FileExists} "$INSTDIR\lexor.exe"
    ExecWait '"$INSTDIR\lexor.exe" --autostart off'
  ${EndIf}
  Delete "$SMPROGRAMS\Lexor.lnk"
  Delete "$SMPROGRAMS\${HELP_LINK}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; Only the files of the program, by name: the folder goes only when
  ; nothing else is left in it.
  !insertmacro PROGRAM_FILES_DELETE
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
