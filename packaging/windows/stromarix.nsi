; Per-user setup program: no administrator rights, a Start-menu entry, the
; folder on the user's PATH if wanted, and an uninstaller that removes every
; file, folder and registry value it made.
; makensis -DVERSION=... -DYEAR=<copyright year> -DFOLDER=<staged program folder> -DUNINSTALL_LIST=<file>
;          -DPROGRAM_LIST=<file> -DOUTFILE=<setup.exe> -DICON=<stromarix.ico>
;          -DPANEL=<side picture.bmp> stromarix.nsi
; 64-bit, like the programs; Wine runs it without its 32-bit half.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix"
; The exit status of a setup or uninstall that found the programs in use and
; changed nothing.
!define EXIT_IN_USE 2
; The longest PATH this script reads and writes whole, with room for the
; folder: its strings hold NSIS_MAX_STRLEN characters.
!define /math PATH_ROOM ${NSIS_MAX_STRLEN} - 300

Name "Stromarix"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Stromarix"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Stromarix ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1043 "ProductName" "Stromarix"
VIAddVersionKey /LANG=1043 "CompanyName" "The Stromarix developers"
VIAddVersionKey /LANG=1043 "LegalCopyright" "Copyright ${YEAR} The Stromarix developers"
VIAddVersionKey /LANG=1043 "FileDescription" "Stromarix installatie"
VIAddVersionKey /LANG=1043 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1043 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PANEL}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PANEL}"
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\stromarix.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Dutch"

LangString InUseSetup ${LANG_DUTCH} "Stromarix is nog geopend: $R1 is in gebruik en kan niet \
    worden vervangen.$\r$\n$\r$\nSluit Stromarix (en een lopend stromarix-batch.exe) en probeer \
    het opnieuw, of annuleer: er is dan niets veranderd."
LangString InUseUninstall ${LANG_DUTCH} "Stromarix is nog geopend: $R1 is in gebruik en kan \
    niet worden verwijderd.$\r$\n$\r$\nSluit Stromarix (en een lopend stromarix-batch.exe) en \
    probeer het opnieuw, of annuleer: er is dan niets veranderd."
LangString InUseStopped ${LANG_DUTCH} "Gestopt: $R1 is in gebruik. Er is niets veranderd."
LangString PathTooLong ${LANG_DUTCH} "Het PATH van de gebruiker is te lang om veilig aan te \
    passen; de map $INSTDIR is er niet aan toegevoegd."
LangString PathTooLongUninstall ${LANG_DUTCH} "Het PATH van de gebruiker is te lang om \
    veilig aan te passen; haal de map $R1 er zelf uit."
LangString DescProgram ${LANG_DUTCH} "Stromarix en het batchprogramma stromarix-batch.exe."
LangString DescPath ${LANG_DUTCH} "Voegt de programmamap toe aan het PATH van de gebruiker, \
    zodat stromarix-batch.exe in elk nieuw opdrachtvenster werkt."

; $R1: the first of the setup's programs and libraries in $INSTDIR that a
; running program holds open, or "". A file in use cannot be opened for
; writing: this finds the window program, a running batch program and older
; versions alike, before anything is changed.
!macro STROMARIX_PROGRAM_FILE name
    ${If} $R1 == ""
    ${AndIf} ${FileExists} "$INSTDIR\${name}"
        ClearErrors
        FileOpen $R2 "$INSTDIR\${name}" a
        ${If} ${Errors}
            StrCpy $R1 "${name}"
        ${Else}
            FileClose $R2
        ${EndIf}
    ${EndIf}
!macroend
!macro FIND_FILE_IN_USE prefix
Function ${prefix}FindFileInUse
    StrCpy $R1 ""
    !include "${PROGRAM_LIST}"
FunctionEnd
!macroend
!insertmacro FIND_FILE_IN_USE ""
!insertmacro FIND_FILE_IN_USE "un."

; Asks to close the programs until they are closed or the user cancels; a
; silent run cancels at once. Cancelling ends the run with EXIT_IN_USE.
!macro WAIT_UNTIL_CLOSED prefix message
    retry_in_use:
    Call ${prefix}FindFileInUse
    ${If} $R1 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(${message})" /SD IDCANCEL IDRETRY retry_in_use
        DetailPrint "$(InUseStopped)"
        SetErrorLevel ${EXIT_IN_USE}
        Abort
    ${EndIf}
!macroend

; The user's PATH, as stored (unexpanded), in $R0, its registry type in $R3
; (REG_SZ 1 or REG_EXPAND_SZ 2; 2 when there is none yet), and in $R4 "long"
; when it may not have fitted into a string here, else "".
!macro READ_USER_PATH prefix
Function ${prefix}ReadUserPath
    StrCpy $R0 ""
    StrCpy $R3 2
    StrCpy $R4 ""
    ; HKEY_CURRENT_USER sign-extended; RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND.
    System::Call 'advapi32::RegGetValueW(p -2147483647, w "Environment", w "Path", \
        i 0x10000006, *i .R3, p 0, p 0) i .R2'
    ${If} $R2 == 0
        ReadRegStr $R0 HKCU "Environment" "Path"
        StrLen $R2 $R0
        ${If} $R2 >= ${PATH_ROOM}
            StrCpy $R4 "long"
        ${EndIf}
    ${Else}
        StrCpy $R3 2
    ${EndIf}
FunctionEnd
!macroend
!insertmacro READ_USER_PATH ""
!insertmacro READ_USER_PATH "un."

; Writes $R0 back as the user's PATH with type $R3 (none when empty) and tells
; running programs, Explorer among them, that the environment changed.
!macro WRITE_USER_PATH prefix
Function ${prefix}WriteUserPath
    ${If} $R0 == ""
        DeleteRegValue HKCU "Environment" "Path"
    ${ElseIf} $R3 == 1
        WriteRegStr HKCU "Environment" "Path" "$R0"
    ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" "$R0"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd
!macroend
!insertmacro WRITE_USER_PATH ""
!insertmacro WRITE_USER_PATH "un."

; Where in $R0 the last entry equal to $R1 (letter case aside) starts ($R5)
; and ends ($R6, one past its end); $R5 is -1 when there is none.
!macro FIND_PATH_ENTRY prefix
Function ${prefix}FindPathEntry
    Push $R7
    Push $R8
    Push $R9
    StrCpy $R5 -1
    StrLen $R9 $R0
    StrCpy $R7 0 ; start of the current entry
    StrCpy $R8 0 ; scanning position
    ${Do}
        StrCpy $R2 $R0 1 $R8
        ${If} $R2 == ";"
        ${OrIf} $R8 >= $R9
            IntOp $R2 $R8 - $R7
            StrCpy $R2 $R0 $R2 $R7
            ${If} $R2 == $R1
                StrCpy $R5 $R7
                StrCpy $R6 $R8
            ${EndIf}
            IntOp $R7 $R8 + 1
        ${EndIf}
        IntOp $R8 $R8 + 1
    ${LoopUntil} $R8 > $R9
    Pop $R9
    Pop $R8
    Pop $R7
FunctionEnd
!macroend
!insertmacro FIND_PATH_ENTRY ""
!insertmacro FIND_PATH_ENTRY "un."

Section "Stromarix" SecProgram
    SectionIn RO
    !insertmacro WAIT_UNTIL_CLOSED "" InUseSetup
    SetOutPath "$INSTDIR"
    File /r "${FOLDER}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Stromarix.lnk" "$INSTDIR\stromarix.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Stromarix"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Stromarix developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\stromarix.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In kilobytes, as "Apps & features" shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The folder on the user's own PATH (HKCU\Environment), once. The uninstall
; key remembers the entry, so that the uninstaller removes that entry only,
; and only when this setup added it.
Section "Batchprogramma in PATH" SecPath
    StrCpy $R1 "$INSTDIR"
    Call ReadUserPath
    ${If} $R4 == "long"
        DetailPrint "$(PathTooLong)"
        MessageBox MB_OK|MB_ICONINFORMATION "$(PathTooLong)" /SD IDOK
        Return
    ${EndIf}
    Call FindPathEntry
    ${If} $R5 == -1
        ${If} $R0 == ""
            StrCpy $R0 "$R1"
        ${Else}
            StrCpy $R2 $R0 1 -1
            ${If} $R2 == ";"
                StrCpy $R0 "$R0$R1"
            ${Else}
                StrCpy $R0 "$R0;$R1"
            ${EndIf}
        ${EndIf}
        Call WriteUserPath
        WriteRegStr HKCU "${UNINSTALL_KEY}" "PathEntry" "$R1"
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(DescProgram)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "$(DescPath)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    !insertmacro WAIT_UNTIL_CLOSED "un." InUseUninstall
    Delete "$SMPROGRAMS\Stromarix.lnk"
    ; The PATH entry this setup added, and nothing else of the user's PATH.
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "PathEntry"
    ${If} $R1 != ""
        Call un.ReadUserPath
        ${If} $R4 == "long"
            DetailPrint "$(PathTooLongUninstall)"
            MessageBox MB_OK|MB_ICONINFORMATION "$(PathTooLongUninstall)" /SD IDOK
            StrCpy $R5 -1
        ${Else}
            Call un.FindPathEntry
        ${EndIf}
        ${If} $R5 != -1
            ; The entry goes with the separator before it, or after it when first.
            ${If} $R5 > 0
                IntOp $R5 $R5 - 1
            ${Else}
                IntOp $R6 $R6 + 1
            ${EndIf}
            StrCpy $R2 $R0 $R5
            StrCpy $R4 $R0 "" $R6
            StrCpy $R0 "$R2$R4"
            Call un.WriteUserPath
        ${EndIf}
    ${EndIf}
    ; Only the files the setup program wrote: the folder may have been one
    ; the user already had.
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$LOCALAPPDATA\Programs"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
