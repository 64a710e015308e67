; The station's installer for 64-bit Windows (NSIS 3, Debian's nsis package):
;
;   makensis -DVERSION=1.2 -DSTAGE=<staged folder> -DOUTFILE=<setup.exe>
;            [-DICON=<zelv.ico>] installer.nsi
;
; with absolute paths: makensis reads the script in its own folder.
; It copies the whole stage (see stage.sh) to "C:\Program Files\QDV2 Station",
; puts "QDV-2 自动粘度测定仪" in the Start menu (the station started as from
; the desktop) and registers an uninstaller with Add/Remove programs. /S makes
; both silent.
;
; The operator's data lives outside the program's folder and is never touched
; here: the reports, results store and outbox in Documents\QDV2报告, the tube
; file in %LOCALAPPDATA%\樾川仪器有限公司\ZELV, the profile under
; HKCU\Software\樾川仪器有限公司\ZELV. The uninstaller removes only the files the
; installer brought, listed from the stage when the installer is made.

Unicode true
; 64-bit installer: it runs where the programs run, sees the 64-bit registry
; and Program Files, and needs no 32-bit Windows layer.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef VERSION | STAGE | OUTFILE
  !error "makensis needs -DVERSION=... -DSTAGE=... -DOUTFILE=..."
!endif

!define PRODUCT "QDV-2 自动粘度测定仪"
!define COMPANY "樾川仪器有限公司"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QDV2Station"
!define STATION "bin\zelv.exe"

; The version resource wants four numbers: 1.2 is 1.2.0.0.
!searchparse /noerrors "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH
!ifndef VERSION_MINOR
  !define VERSION_MINOR 0
!endif
!ifndef VERSION_PATCH
  !define VERSION_PATCH 0
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QDV2 Station"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${COMPANY}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIFileVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© ${COMPANY}"

; The uninstaller's list: every file and folder of the stage. makensis works
; in the script's own folder (unless told /NOCD), where the helper is.
!tempfile FILELIST
!system '"./nsis-filelist.sh" "${STAGE}" "${FILELIST}"' = 0

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
; Only pages built into NSIS: Debian's nsis has no 64-bit plugins, which the
; welcome and finish pages would need.
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; Stops while any program of the folder FOLDER is running: Windows keeps a
; running program's files, so copying over or deleting them would leave half
; the old and half the new. A program file that cannot be opened for writing
; is in use. Silent, the answer is "cancel" and the installer ends with code 2.
!macro CheckNotRunning UN
Function ${UN}CheckNotRunning
  Exch $R0 ; the folder
  Push $R1
  Push $R2
  Push $R3
  retry:
  ClearErrors
  FindFirst $R1 $R2 "$R0\bin\*.exe"
  ${DoUntil} ${Errors}
    ClearErrors
    FileOpen $R3 "$R0\bin\$R2" a
    ${If} ${Errors}
      FindClose $R1
      DetailPrint "正在运行：$R0\bin\$R2"
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT}（$R2）正在运行。$\r$\n$\r$\n请先退出该程序，然后点击“重试”；点击“取消”将中止。" \
        /SD IDCANCEL IDRETRY retry
      Abort "${PRODUCT}正在运行，未作任何更改。"
    ${EndIf}
    FileClose $R3
    FindNext $R1 $R2
  ${Loop}
  FindClose $R1
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro CheckNotRunning ""
!insertmacro CheckNotRunning "un."

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT}需要 64 位 Windows。" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Install"
  SetShellVarContext all

  ; An earlier installation: its programs must not be running, and its own
  ; uninstaller takes its files away first, so no file of the old version
  ; (a plugin Qt would still load, say) stays behind. The operator's data is
  ; outside the folder and stays.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    Push $0
    Call CheckNotRunning
    DetailPrint "正在移除旧版本：$0"
    ; _?= keeps the uninstaller in place and makes ExecWait wait for it.
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${If} $1 != 0
      Abort "旧版本未能移除（代码 $1），未作任何更改。"
    ${EndIf}
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
  Push $INSTDIR
  Call CheckNotRunning

  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts in the program's folder; the station moves to the
  ; reports folder by itself.
  SetOutPath "$INSTDIR\bin"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${STATION}" "--from-desktop" \
    "$INSTDIR\${STATION}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${STATION},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Push $INSTDIR
  Call un.CheckNotRunning

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

!delfile "${FILELIST}"
