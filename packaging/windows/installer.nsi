; Per-user installer for vbx460-bridge: no administrator rights, installs
; into the user's own program folder, starts the service (which registers
; itself to start at logon). The uninstaller stops it and removes the
; autostart value.
; makensis -DSTAGE=<folder with the release files> -DOUTFILE=<setup.exe> installer.nsi
Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma
Name "vbx460-bridge"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\vbx460-bridge"
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vbx460-bridge"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  ; A running copy would keep its exe locked (a user may stop only his own).
  nsExec::Exec 'taskkill /F /IM vbx460-server.exe'
  Sleep 500
  SetOutPath "$INSTDIR"
  File "${STAGE}\vbx460-server.exe"
  File "${STAGE}\zhtvbxhw-simulator.dll"
  File "${STAGE}\config.ini.example"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "vbx460-bridge"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  IfFileExists "$INSTDIR\zhtvbxhw.dll" +2 0
    DetailPrint "Copy the device maker's zhtvbxhw.dll into $INSTDIR (see README.txt)."
  Exec '"$INSTDIR\vbx460-server.exe"'
SectionEnd

Section "Uninstall"
  nsExec::Exec 'taskkill /F /IM vbx460-server.exe'
  Sleep 500
  DeleteRegValue HKCU "${RUN_KEY}" "vbx460 Server"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\vbx460-server.exe"
  Delete "$INSTDIR\zhtvbxhw-simulator.dll"
  Delete "$INSTDIR\config.ini.example"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; config.ini, zhtvbxhw.dll and the log files are the user's: kept.
  RMDir "$INSTDIR"
SectionEnd
