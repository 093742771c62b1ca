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
;
; An NSIS uninstaller started without _?= copies itself to %TEMP%, starts
; the copy and ends at once with exit code 0, whatever the copy then does.
; The quiet command of the programs list therefore runs it in place with
; _?=, so that its caller waits for it and gets its exit code.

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
!define MUI_PAGE_CUSTOMFUNCTION_PRE BeforeFiles
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\lexor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Lexor"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Lexor будет удалён из этой папки. Ваши словари и настройки в папке $APPDATA\Lexor останутся."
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

; The folder of an install elsewhere that this one replaces (see
; FindOldCopy), or empty.
Var OldDir

; A running Lexor holds lexor.exe and its DLLs open, and Windows then
; refuses to replace or delete them: a file Windows executes cannot be
; opened for writing. Asked before a single file is touched, so a refusal
; leaves the folder as it was. A silent run takes "Cancel" and ends with
; exit code 2. The installer asks also for the copy it is to remove.
!macro CHECK_CLOSED un
Function ${un}CheckClosed
  retry:
  StrCpy $0 ""
  StrCpy $1 "$INSTDIR\lexor.exe"
  Call ${un}CheckFileClosed
  StrCpy $1 "$INSTDIR\lexor-dict.exe"
  Call ${un}CheckFileClosed
  !if "${un}" == ""
    ${If} $OldDir != ""
      StrCpy $1 "$OldDir\lexor.exe"
      Call CheckFileClosed
      StrCpy $1 "$OldDir\lexor-dict.exe"
      Call CheckFileClosed
    ${EndIf}
  !endif
  ${If} $0 == "busy"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Lexor сейчас запущен. Закройте его (меню значка в области уведомлений, «Выход») и повторите попытку." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; $0 becomes "busy" when the program $1 is running, and stays as it was
; otherwise.
Function ${un}CheckFileClosed
  ${If} ${FileExists} "$1"
    ClearErrors
    FileOpen $2 "$1" a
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

; An install that the programs list places in another folder than this
; one: $OldDir becomes that folder.
Function FindOldCopy
  StrCpy $OldDir ""
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\uninstall.exe"
    Return
  ${EndIf}
  ; The same folder however it was typed (short names, and StrCmp
  ; ignores case, as Windows' file names do); a folder not made yet is
  ; another one.
  GetFullPathName /SHORT $1 "$0"
  GetFullPathName /SHORT $2 "$INSTDIR"
  ${If} $1 != $2
    StrCpy $OldDir "$0"
  ${EndIf}
FunctionEnd

; The old copy goes through its own uninstaller, run in place and waited
; for: it deletes the files its install named and nothing else, and takes
; away its shortcuts, its list entry and (through its lexor.exe) the
; autostart value, which this install then writes for the new folder. If
; it fails, the install stops before a file is written, so that nothing
; names a copy that is half gone.
Function RemoveOldCopy
  ${If} $OldDir == ""
    Return
  ${EndIf}
  ClearErrors
  ExecWait '"$OldDir\uninstall.exe" /S _?=$OldDir' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP \
      "Не удалось удалить прежнюю копию Lexor из папки $OldDir. Удалите её через список программ Windows и повторите установку." \
      /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; An uninstaller of an older version, run in place, leaves itself.
  Delete "$OldDir\uninstall.exe"
  RMDir "$OldDir"
FunctionEnd

Function BeforeFiles
  Call FindOldCopy
  Call CheckClosed
  Call RemoveOldCopy
FunctionEnd

Function .onInit
  SetShellVarContext current
  ; A silent run shows no pages, so it asks here, with /D= applied.
  ${If} ${Silent}
    Call BeforeFiles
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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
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

; The last step of an uninstall run in place, in the uninstaller's copy:
; uninstall.exe goes as soon as the run has ended and Windows lets it go,
; then the folder if nothing else is left in it. Only while the program is
; gone, so that the option never takes the uninstaller from an install
; (nor from one made into the folder meanwhile).
Function un.Finish
  ${For} $0 1 300
    ${If} ${FileExists} "$INSTDIR\lexor.exe"
      Return
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
  RMDir "$INSTDIR"
FunctionEnd

Function un.onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/FINISH" $1
  ${IfNot} ${Errors}
    Call un.Finish
    Quit
  ${EndIf}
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
  ; Run in place (_?=), the uninstaller cannot delete its own file, which
  ; Windows holds while it runs (and NSIS keeps open): its copy in %TEMP%
  ; does that, and takes the folder, once this run has ended.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    Exec '"$INSTDIR\uninstall.exe" /S /FINISH'
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
