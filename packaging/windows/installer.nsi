; Velto's Windows installer, built by scripts/package-windows with makensis:
;   makensis -DVERSION=1.2.3 -DSTAGE=<folder with the program's files> -DOUTFILE=<setup.exe>
;            -DICON=<velto.ico> -DHELPER=<velto-install-helper.exe>
; Installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Velto (an upgrade into the folder of the install it replaces), with a
; Start-menu shortcut, the folder on the user's PATH and an uninstaller registered under the
; user's Uninstall key. /S installs silently. Velto's programs still running from the folder are
; closed first, after asking (or at once with /S), as Windows keeps a running program's files.
; What NSIS cannot do safely is left to velto-install-helper.exe, unpacked into the temporary
; plug-ins folder: Debian's makensis keeps strings to 1,024 characters, so the PATH, which may be
; longer, never passes through one.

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
; The AppUserModelID the window's process sets for itself; the shortcut carries it too.
!define APP_ID "com.velto.app"
; Microsoft's registration of the Evergreen WebView2 Runtime, per machine and per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_ADDRESS "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velto"
; An upgrade keeps the folder the user chose before.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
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

; The helper in the plug-ins folder, which goes when the (un)installer ends.
!macro UnpackHelper
  InitPluginsDir
  File "/oname=$PLUGINSDIR\velto-install-helper.exe" "${HELPER}"
!macroend
!define RunHelper '!insertmacro RunHelper'
; Runs the helper with `arguments`; $0 is its exit code ("error" when it did not start), $1 what
; it printed.
!macro RunHelper arguments
  nsExec::ExecToStack '"$PLUGINSDIR\velto-install-helper.exe" ${arguments}'
  Pop $0
  Pop $1
!macroend

; A problem that does not stop the install: in the details, in install.log in the install folder,
; and in a message box unless silent.
Function Notice
  Exch $R0
  Push $R1
  DetailPrint "$R0"
  FileOpen $R1 "$INSTDIR\install.log" a
  FileSeek $R1 0 END
  FileWrite $R1 "$R0$\r$\n"
  FileClose $R1
  ${IfNot} ${Silent}
    MessageBox MB_OK|MB_ICONINFORMATION "$R0"
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd

; Closes the window and ends the agent servers (`velto mcp` an agent client started,
; `velto --headless`) running from $INSTDIR, after asking unless silent; stops the (un)install
; when the user says no or a program cannot be ended.
!macro CloseRunningVelto un
Function ${un}CloseRunningVelto
  ${RunHelper} 'running "$INSTDIR"'
  ${If} $0 != 0
    ; Unknown; should a program still hold its files, writing them says so.
    DetailPrint "Cannot tell whether Velto is running: $1"
    Return
  ${EndIf}
  ${If} $1 == ""
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "Velto is running from $INSTDIR:$\r$\n$\r$\n$1$\r$\n\
    Press OK to close its window and end the agent servers it runs (velto mcp, velto \
    --headless), then go on; or Cancel to stop. An agent client starts velto mcp again when it \
    needs it." /SD IDOK IDOK close
  Abort "Velto is still running."
  close:
  DetailPrint "Closing Velto"
  ${RunHelper} 'stop "$INSTDIR"'
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP "$1" /SD IDOK
    Abort "$1"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CloseRunningVelto ""
!insertmacro CloseRunningVelto "un."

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
  !insertmacro UnpackHelper
  Call CloseRunningVelto
  SetOutPath "$INSTDIR"
  Delete "$INSTDIR\install.log"
  !insertmacro VeltoFiles InstallFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Velto.lnk" "$INSTDIR\velto-window.exe" "" \
    "$INSTDIR\velto-window.exe" 0 SW_SHOWNORMAL "" "Velto"
  ; The same identity as the window's process: a pinned shortcut and the running window are one
  ; taskbar button, whether velto-window.exe or velto.exe opened the window.
  ${RunHelper} 'shortcut-id "$SMPROGRAMS\Velto.lnk" ${APP_ID}'
  ${If} $0 != 0
    DetailPrint "$1"
  ${EndIf}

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

  ; `velto` by name for agent clients and shells started from now on. Velto works without it:
  ; its agent set-up then names velto.exe by its full path.
  ${RunHelper} 'path-add "$INSTDIR"'
  ${If} $0 != 0
    Push "Velto's folder could not be added to your PATH: $1"
    Call Notice
  ${EndIf}

  ; Velto runs only with the runtime, but is installed without it: the command line works, and
  ; the runtime may come later.
  Call FindWebView2Runtime
  ${If} $0 == ""
    Push "The Microsoft Edge WebView2 Runtime is not installed. Velto's window needs it: \
      install it from ${WEBVIEW2_ADDRESS}. Until then `velto --headless` and `velto invoke` \
      work without it."
    Call Notice
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro UnpackHelper
  Call un.CloseRunningVelto
  ; Only Velto's own entry goes; the rest of the PATH stays as it is.
  ${RunHelper} 'path-remove "$INSTDIR"'
  ${If} $0 != 0
    DetailPrint "$1"
  ${EndIf}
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
