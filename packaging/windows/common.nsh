; What the setup program (stromarix.nsi) and the uninstaller (uninstall.nsi)
; share: the uninstall key, the check for programs in use, and the user's PATH.
; Included after MUI_LANGUAGE; needs PROGRAM_LIST, the file of
; "!insertmacro STROMARIX_PROGRAM_FILE <name>" lines that make-dist.sh writes.

!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix"
; The exit status of a run that found the programs in use and changed nothing.
!define EXIT_IN_USE 2
; HKEY_CURRENT_USER as a pointer (sign-extended, as windows.h defines it).
!define HKCU_POINTER -2147483647
; The longest environment variable Windows keeps, in characters.
!define PATH_LIMIT 32767

LangString PathLeft ${LANG_DUTCH} "Het PATH van de gebruiker kon niet worden gelezen \
    (fout $R2); haal de map $R1 er zelf uit."
LangString InUseStopped ${LANG_DUTCH} "Gestopt: $R1 is in gebruik. Er is niets veranderd."

; $R1: the first of the programs and libraries in folder $R0 that a running
; program holds open, or "". A file in use cannot be opened for writing: this
; finds the window program, a running batch program and older versions alike.
!macro STROMARIX_PROGRAM_FILE name
    ${If} $R1 == ""
    ${AndIf} ${FileExists} "$R0\${name}"
        ClearErrors
        FileOpen $R2 "$R0\${name}" a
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

; Before anything is changed: asks to close the programs in folder `first`
; (and in `second`, unless that is "") until they are closed or the user
; cancels; a silent run cancels at once. Cancelling ends the run with
; EXIT_IN_USE. The message names $R1, the file in use.
!macro WAIT_UNTIL_CLOSED message first second
    retry_in_use:
    StrCpy $R0 "${first}"
    Call FindFileInUse
    ${If} $R1 == ""
    ${AndIf} "${second}" != ""
        StrCpy $R0 "${second}"
        Call FindFileInUse
    ${EndIf}
    ${If} $R1 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${message}" /SD IDCANCEL IDRETRY retry_in_use
        DetailPrint "$(InUseStopped)"
        SetErrorLevel ${EXIT_IN_USE}
        Abort
    ${EndIf}
!macroend

; The user's PATH is edited in a buffer of its own: the strings here hold
; NSIS_MAX_STRLEN characters, far fewer than a PATH may. The buffer holds
; ";" + the PATH as stored (unexpanded) + ";", so that every entry, the
; first and the last too, stands between two separators.
Var PathBuffer
; The PATH's registry type: REG_SZ 1 or REG_EXPAND_SZ 2 (2 when there is none yet).
Var PathType

; Reads the user's PATH into $PathBuffer, with room to add the folder $R1.
; $R2: 0, or the Windows error that kept it from being read (no buffer then).
Function ReadUserPath
    Push $R3
    Push $R4
    StrCpy $PathType 2
    StrCpy $R3 0
    ; RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND; first the size in bytes.
    System::Call 'advapi32::RegGetValueW(p ${HKCU_POINTER}, w "Environment", w "Path", \
        i 0x10000006, *i .R4, p 0, *i .R3) i .R2'
    ${If} $R2 == 0
        StrCpy $PathType $R4
    ${ElseIf} $R2 == 2 ; ERROR_FILE_NOT_FOUND: no PATH of the user's own yet
        StrCpy $R2 0
        StrCpy $R3 0
    ${EndIf}
    ${If} $R2 == 0
        ; The two separators, ";" and the folder, a terminator: in bytes.
        StrLen $R4 $R1
        IntOp $R4 $R4 + 4
        IntOp $R4 $R4 * 2
        IntOp $R4 $R4 + $R3
        System::Alloc $R4
        Pop $PathBuffer
        System::Call 'kernel32::lstrcpyW(p $PathBuffer, w ";")'
        ${If} $R3 > 0
            ; Room for a terminator that the stored value may lack.
            IntPtrOp $R4 $PathBuffer + 2
            IntOp $R3 $R3 + 2
            System::Call 'advapi32::RegGetValueW(p ${HKCU_POINTER}, w "Environment", w "Path", \
                i 0x10000006, p 0, p R4, *i R3) i .R2'
        ${EndIf}
        ${If} $R2 == 0
            System::Call 'kernel32::lstrcatW(p $PathBuffer, w ";")'
        ${Else}
            System::Free $PathBuffer
        ${EndIf}
    ${EndIf}
    Pop $R4
    Pop $R3
FunctionEnd

; $R5: where in $PathBuffer the separator before the last entry equal to $R1
; (letter case aside) stands, or 0 when there is none.
Function FindPathEntry
    Push $R6
    Push $R7
    StrCpy $R5 0
    StrCpy $R7 ";$R1;"
    StrCpy $R6 $PathBuffer
    ${Do}
        System::Call 'shlwapi::StrStrIW(p R6, w R7) p .R6'
        ${If} $R6 == 0
            ${ExitDo}
        ${EndIf}
        StrCpy $R5 $R6
        IntPtrOp $R6 $R6 + 2
    ${Loop}
    Pop $R7
    Pop $R6
FunctionEnd

; Takes the entry $R1 found at $R5 out of $PathBuffer, with the separator before it.
Function RemovePathEntry
    Push $R3
    Push $R4
    StrLen $R3 $R1
    IntOp $R3 $R3 + 1
    IntOp $R3 $R3 * 2
    IntPtrOp $R3 $R5 + $R3
    System::Call 'kernel32::lstrlenW(p R3) i .R4'
    IntOp $R4 $R4 + 1
    IntOp $R4 $R4 * 2
    System::Call 'kernel32::RtlMoveMemory(p R5, p R3, p R4)'
    Pop $R4
    Pop $R3
FunctionEnd

; Writes the PATH in $PathBuffer back with its type (no value when empty),
; frees the buffer and tells running programs, Explorer among them, that the
; environment changed. $R2: 0, or the Windows error that kept it from being written.
Function WriteUserPath
    Push $R3
    Push $R4
    StrCpy $R2 0
    System::Call 'kernel32::lstrlenW(p $PathBuffer) i .R3'
    ${If} $R3 <= 2
        DeleteRegValue HKCU "Environment" "Path"
    ${Else}
        ; The closing separator becomes the terminator.
        IntOp $R3 $R3 - 1
        IntOp $R4 $R3 * 2
        IntPtrOp $R4 $PathBuffer + $R4
        System::Call '*$R4(&i2 0)'
        IntPtrOp $R4 $PathBuffer + 2
        IntOp $R3 $R3 * 2
        System::Call 'advapi32::RegSetKeyValueW(p ${HKCU_POINTER}, w "Environment", w "Path", \
            i $PathType, p R4, i R3) i .R2'
    ${EndIf}
    System::Free $PathBuffer
    Pop $R4
    Pop $R3
    Call AnnounceEnvironment
FunctionEnd

; A window that does not answer is skipped (SMTO_ABORTIFHUNG), rather than
; waited for; each of the others gets five seconds.
Function AnnounceEnvironment
    System::Call 'user32::SendMessageTimeoutW(p 0xFFFF, i ${WM_SETTINGCHANGE}, p 0, \
        w "Environment", i 0x2, i 5000, p 0)'
FunctionEnd

; What the uninstaller removes besides the files: the Start-menu entry, the
; PATH entry the setup program added, the uninstall key.
Function Unregister
    Delete "$SMPROGRAMS\Stromarix.lnk"
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "PathEntry"
    ${If} $R1 != ""
        Call ReadUserPath
        ${If} $R2 == 0
            Call FindPathEntry
            ${If} $R5 != 0
                Call RemovePathEntry
                Call WriteUserPath
            ${Else}
                System::Free $PathBuffer
            ${EndIf}
        ${Else}
            DetailPrint "$(PathLeft)"
            MessageBox MB_OK|MB_ICONINFORMATION "$(PathLeft)" /SD IDOK
        ${EndIf}
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
FunctionEnd
