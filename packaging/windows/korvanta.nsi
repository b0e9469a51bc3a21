; The Windows setup program of Korvanta. The build passes in, with makensis -D:
;   VERSION          the version shown in the list of installed programs
;   OUT_FILE         the setup program to write
;   PROGRAM_FILE     the program, installed as Korvanta.exe
;   SET_KEY_ACCESS   SetKeyAccess.exe, which creates the settings key writable by all users
;   SAMPLES_DIR      the compiled samples: language\*.kvf, symbols\*.kvf, boosters\*.bst
;   CHARACTER_TABLE  VkKeyScanChars.txt
;   SETTINGS_NSH     defines SETTINGS_KEY, the settings key under HKEY_LOCAL_MACHINE, and
;                    the macro DeleteSettingsKeyParents, which removes the keys above it
;                    that are left empty
;   LANGUAGE SYMBOLS the sample language and symbols files made active at the first install
;   MANUAL_DIR       (optional) the manual: index.htm and its pictures
;
; Command line: /S installs silently; /NOSTARTUP leaves out the start with Windows (also on
; an upgrade, which then removes it).

Unicode true
; The program is 64-bit, and so is the setup program: the registry and "Program Files" it
; sees are the program's, with no redirection.
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include "${SETTINGS_NSH}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvanta"
!define SERIAL_PORTS_KEY "HARDWARE\DEVICEMAP\SERIALCOMM"
; A held chord repeats after the second-shortest delay (code 1, bits 5 and 6) at a middle
; rate (code 15 of 0 fastest to 31 slowest, bits 0 to 4): 1 * 32 + 15.
!define FIRST_REPEAT_RATE_DELAY 47

Name "Korvanta"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Korvanta"
; An upgrade goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; A running copy would keep its files: it is asked to end, as its Exit command would.
!macro CloseRunningProgram
  FindWindow $0 "Korvanta Control Application"
  ${If} $0 != 0
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Sleep 1000
  ${EndIf}
!macroend

; Writes a setting only when the key does not hold it yet: an upgrade keeps the user's values.
; A value of another type than text also counts as there (ReadRegStr then fails but reads it).
!macro FirstValue NAME VALUE
  ClearErrors
  ReadRegStr $1 HKLM "${SETTINGS_KEY}" "${NAME}"
  ${If} ${Errors}
  ${AndIf} $1 == ""
    ClearErrors
    WriteRegStr HKLM "${SETTINGS_KEY}" "${NAME}" "${VALUE}"
    ${If} ${Errors}
      Abort "Could not write the setting ${NAME} under HKEY_LOCAL_MACHINE\${SETTINGS_KEY}."
    ${EndIf}
  ${EndIf}
!macroend

Section "Korvanta" SectionProgram
  SectionIn RO
  !insertmacro CloseRunningProgram

  SetOutPath "$INSTDIR"
  File "/oname=Korvanta.exe" "${PROGRAM_FILE}"
  File "${CHARACTER_TABLE}"
  SetOutPath "$INSTDIR\language"
  File "${SAMPLES_DIR}/language/*.kvf"
  SetOutPath "$INSTDIR\symbols"
  File "${SAMPLES_DIR}/symbols/*.kvf"
  SetOutPath "$INSTDIR\boosters"
  File "${SAMPLES_DIR}/boosters/*.bst"
!ifdef MANUAL_DIR
  SetOutPath "$INSTDIR\manual"
  File /r "${MANUAL_DIR}/*"
!endif

  ; The program runs without elevation and writes its settings back at once: the key is made
  ; writable for the machine's users now, while the setup program has the rights to do so.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=$PLUGINSDIR\SetKeyAccess.exe" "${SET_KEY_ACCESS}"
  ClearErrors
  ExecWait '"$PLUGINSDIR\SetKeyAccess.exe"' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    Abort "Could not make HKEY_LOCAL_MACHINE\${SETTINGS_KEY} writable for the users of this computer."
  ${EndIf}

  ; The first entry of the port list the program offers: the first serial port the system
  ; lists, else the FTDI converter.
  StrCpy $2 "USB <-> Serial"
  ClearErrors
  EnumRegValue $3 HKLM "${SERIAL_PORTS_KEY}" 0
  ${IfNot} ${Errors}
  ${AndIf} $3 != ""
    ReadRegStr $4 HKLM "${SERIAL_PORTS_KEY}" "$3"
    ${If} $4 != ""
      StrCpy $2 $4
    ${EndIf}
  ${EndIf}

  !insertmacro FirstValue "KeyboardEventDelay" "0"
  !insertmacro FirstValue "ConnectionsFailed" "0"
  !insertmacro FirstValue "RepeatRateDelay" "${FIRST_REPEAT_RATE_DELAY}"
  !insertmacro FirstValue "BoosterFolder" "$INSTDIR\boosters"
  !insertmacro FirstValue "ActivePort" "$2"
  !insertmacro FirstValue "ActiveFiles" "l${LANGUAGE};s${SYMBOLS}"

  ; The character table is read from the working folder: the shortcuts start in the program folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Korvanta.lnk" "$INSTDIR\Korvanta.exe"
  ; Made again by the next section when it is chosen.
  Delete "$SMSTARTUP\Korvanta.lnk"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Korvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Korvanta.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; A shortcut in the common Startup folder rather than a Run value: a shortcut carries the
; working folder the program needs.
Section "Start with Windows" SectionStartup
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMSTARTUP\Korvanta.lnk" "$INSTDIR\Korvanta.exe"
SectionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOSTARTUP" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SectionStartup}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "The program, the sample rules, the manual and the settings."
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionStartup} "Start Korvanta when a user logs on."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  !insertmacro CloseRunningProgram

  Delete "$SMPROGRAMS\Korvanta.lnk"
  Delete "$SMSTARTUP\Korvanta.lnk"

  Delete "$INSTDIR\Korvanta.exe"
  Delete "$INSTDIR\VkKeyScanChars.txt"
  Delete "$INSTDIR\language\*.kvf"
  Delete "$INSTDIR\symbols\*.kvf"
  Delete "$INSTDIR\boosters\*.bst"
  RMDir "$INSTDIR\language"
  RMDir "$INSTDIR\symbols"
  RMDir "$INSTDIR\boosters"
  RMDir /r "$INSTDIR\manual"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${SETTINGS_KEY}"
  !insertmacro DeleteSettingsKeyParents
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
