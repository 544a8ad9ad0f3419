; What the setup program (stromarix.nsi) and the uninstaller (uninstall.nsi)
; share: the uninstall key, the check for programs in use, and the user's PATH.
; Included after MUI_LANGUAGE; needs PROGRAM_LIST, the file of
; "!insertmacro STROMARIX_PROGRAM_FILE <name>" lines that make-dist.sh writes.

!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix"
; The exit status of a run that found the programs in use and changed nothing.
!define EXIT_IN_USE 2
; The longest PATH read and written whole, with room for a folder: the
; strings here hold NSIS_MAX_STRLEN characters.
!define /math PATH_ROOM ${NSIS_MAX_STRLEN} - 300

LangString InUseStopped ${LANG_DUTCH} "Gestopt: $R1 is in gebruik. Er is niets veranderd."

; $R1: the first of the programs and libraries in $INSTDIR that a running
; program holds open, or "". A file in use cannot be opened for writing: this
; finds the window program, a running batch program and older versions alike.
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
Function FindFileInUse
    StrCpy $R1 ""
    !include "${PROGRAM_LIST}"
FunctionEnd

; Before anything is changed: asks to close the programs until they are
; closed or the user cancels; a silent run cancels at once. Cancelling ends
; the run with EXIT_IN_USE. The message names $R1, the file in use.
!macro WAIT_UNTIL_CLOSED message
    retry_in_use:
    Call FindFileInUse
    ${If} $R1 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${message}" /SD IDCANCEL IDRETRY retry_in_use
        DetailPrint "$(InUseStopped)"
        SetErrorLevel ${EXIT_IN_USE}
        Abort
    ${EndIf}
!macroend

; The user's PATH, as stored (unexpanded), in $R0, its registry type in $R3
; (REG_SZ 1 or REG_EXPAND_SZ 2; 2 when there is none yet), and in $R4 "long"
; when it may not fit whole into a string here, else "".
Function ReadUserPath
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

; Writes $R0 back as the user's PATH with type $R3 (no value when empty) and
; tells running programs, Explorer among them, that the environment changed.
Function WriteUserPath
    ${If} $R0 == ""
        DeleteRegValue HKCU "Environment" "Path"
    ${ElseIf} $R3 == 1
        WriteRegStr HKCU "Environment" "Path" "$R0"
    ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" "$R0"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

; Where in $R0 the last entry equal to $R1 (letter case aside) starts ($R5)
; and ends ($R6, one past its end); $R5 is -1 when there is none.
Function FindPathEntry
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
