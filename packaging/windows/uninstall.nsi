; The uninstaller, uninstall.exe in the program folder: removes every file,
; folder and registry value the setup program made, and nothing else.
; It is built as a program of its own rather than by the setup program, so
; that it runs where it lies, without a copy in the temporary folder, and
; "uninstall.exe /S" returns when the work is done, with its exit status: 0,
; or EXIT_IN_USE when a program is running. Windows keeps a running program's
; file from being deleted, but lets it be moved: it moves itself into the
; temporary folder, so that the program folder is gone when it returns, and
; the moved file goes a moment after it has ended.
; makensis -DVERSION=... -DYEAR=<copyright year> -DUNINSTALL_LIST=<file>
;          -DPROGRAM_LIST=<file> -DOUTFILE=<uninstall.exe> -DICON=<stromarix.ico>
;          -DPANEL=<side picture.bmp> uninstall.nsi
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

Name "Stromarix"
Caption "Stromarix verwijderen"
OutFile "${OUTFILE}"
BrandingText "Stromarix ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1043 "ProductName" "Stromarix"
VIAddVersionKey /LANG=1043 "CompanyName" "The Stromarix developers"
VIAddVersionKey /LANG=1043 "LegalCopyright" "Copyright ${YEAR} The Stromarix developers"
VIAddVersionKey /LANG=1043 "FileDescription" "Stromarix verwijderen"
VIAddVersionKey /LANG=1043 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1043 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PANEL}"
!define MUI_WELCOMEPAGE_TITLE "Stromarix verwijderen"
!define MUI_WELCOMEPAGE_TEXT "Stromarix ${VERSION} wordt verwijderd uit $INSTDIR, met het \
    item in het menu Start.$\r$\n$\r$\nBestanden die u zelf in die map hebt gezet, blijven \
    staan.$\r$\n$\r$\nKlik op Verwijderen om door te gaan."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ConfirmShow
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Bezig met verwijderen"
!define MUI_PAGE_HEADER_SUBTEXT "Een ogenblik geduld terwijl Stromarix wordt verwijderd."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Verwijderen gereed"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Stromarix is van uw systeem verwijderd."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Verwijderen afgebroken"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Er is niets veranderd."
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Dutch"

!include "${__FILEDIR__}/common.nsh"

LangString InUse ${LANG_DUTCH} "Stromarix is nog geopend: $R1 is in gebruik en kan niet worden \
    verwijderd.$\r$\n$\r$\nSluit Stromarix (en een lopend stromarix-batch.exe) en probeer het \
    opnieuw, of annuleer: er is dan niets veranderd."

; This program's file, to be deleted once it has ended, or "".
Var RemoveSelf

; Told at once, and checked again just before removing.
Function .onInit
    StrCpy $INSTDIR $EXEDIR
    !insertmacro WAIT_UNTIL_CLOSED "$(InUse)" "$INSTDIR" ""
FunctionEnd

Function ConfirmShow
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_SETTEXT} 0 "STR:Verwijderen"
FunctionEnd

; Moves this program's file out of the folder (into the temporary folder,
; on the same drive as a rule) and removes the emptied folders; a hidden
; command deletes the moved file as soon as this program has ended, trying
; again every second for a minute (ping is the wait that every Windows has).
; Where the file cannot be moved, the command deletes it in place, and the
; folders after it.
Function MoveSelfAway
    GetTempFileName $R0
    Delete "$R0"
    ClearErrors
    Rename "$EXEPATH" "$R0"
    ${If} ${Errors}
        StrCpy $R0 "$EXEPATH"
    ${Else}
        RMDir "$INSTDIR"
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $RemoveSelf "$R0"
FunctionEnd

Function DeleteSelfWhenEnded
    ${If} $RemoveSelf != ""
        SetOutPath "$TEMP"
        ExecShell "open" "$SYSDIR\cmd.exe" '/d /q /c for /l %i in (1,1,60) do \
            (del /f /q "$RemoveSelf" 2>nul & if exist "$RemoveSelf" (ping -n 2 127.0.0.1 >nul) \
            else (rd "$INSTDIR" 2>nul & rd "$LOCALAPPDATA\Programs" 2>nul & exit))' SW_HIDE
        StrCpy $RemoveSelf ""
    ${EndIf}
FunctionEnd

Function .onGUIEnd
    Call DeleteSelfWhenEnded
FunctionEnd

Section "-Remove"
    !insertmacro WAIT_UNTIL_CLOSED "$(InUse)" "$INSTDIR" ""
    ; Only the files the setup program wrote: the folder may have been one
    ; the user already had.
    !include "${UNINSTALL_LIST}"
    Call Unregister
    Call MoveSelfAway
    ${If} ${Silent}
        Call DeleteSelfWhenEnded
    ${EndIf}
SectionEnd
