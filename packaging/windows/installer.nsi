; Velto's Windows installer, built by scripts/package-windows with makensis:
;   makensis -DVERSION=1.2.3 -DSTAGE=<folder with the program's files> -DOUTFILE=<setup.exe>
; Installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Velto, with a Start-menu shortcut and an uninstaller registered under
; the user's Uninstall key. /S installs silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Velto"
!define PUBLISHER "The Velto developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.velto.app"
; Microsoft's registration of the Evergreen WebView2 Runtime, per machine and per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_ADDRESS "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velto"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\velto-window.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Open Velto"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files the program is made of; the uninstaller removes exactly these.
!macro VeltoFiles action
  !insertmacro ${action} "velto.exe"
  !insertmacro ${action} "velto-window.exe"
  !insertmacro ${action} "velto_window.dll"
  !insertmacro ${action} "WebView2Loader.dll"
  !insertmacro ${action} "NOTICES.txt"
!macroend
!macro InstallFile name
  File "${STAGE}\${name}"
!macroend
!macro RemoveFile name
  Delete "$INSTDIR\${name}"
!macroend

; Sets $0 to the installed WebView2 Runtime's version, or empty when there is none.
Function FindWebView2Runtime
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

Section "Velto"
  SetOutPath "$INSTDIR"
  !insertmacro VeltoFiles InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Velto.lnk" "$INSTDIR\velto-window.exe" "" \
    "$INSTDIR\velto-window.exe" 0 SW_SHOWNORMAL "" "Velto"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velto-window.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  IntFmt $1 "0x%08X" $1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1

  ; Velto runs only with the runtime, but is installed without it: the command line works, and
  ; the runtime may come later.
  Call FindWebView2Runtime
  ${If} $0 == ""
    StrCpy $1 "The Microsoft Edge WebView2 Runtime is not installed. Velto's window needs it: \
      install it from ${WEBVIEW2_ADDRESS}. Until then `velto --headless` and `velto invoke` \
      work without it."
    DetailPrint "$1"
    FileOpen $2 "$INSTDIR\install.log" w
    FileWrite $2 "$1$\r$\n"
    FileClose $2
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONINFORMATION "$1"
    ${EndIf}
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro VeltoFiles RemoveFile
  Delete "$INSTDIR\install.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Velto.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The web view's caches go; the user's configuration in %APPDATA%\com.velto.app stays.
  RMDir /r "$LOCALAPPDATA\com.velto.app\WebView2"
  RMDir "$LOCALAPPDATA\com.velto.app"
SectionEnd
