; Per-user setup program: no administrator rights, a Start-menu entry, the
; folder on the user's PATH if wanted, and the uninstaller (uninstall.nsi).
; makensis -DVERSION=... -DYEAR=<copyright year> -DFOLDER=<staged program folder>
;          -DPROGRAM_LIST=<file> -DUNINSTALL_LIST=<file> -DUNINSTALLER=<uninstall.exe>
;          -DOUTFILE=<setup.exe>
;          -DICON=<stromarix.ico> -DPANEL=<side picture.bmp> stromarix.nsi
; 64-bit, like the programs; Wine runs it without its 32-bit half.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
AllowSkipFiles off

Name "Stromarix"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Stromarix"
InstallDirRegKey HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\Stromarix" "InstallLocation"
BrandingText "Stromarix ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1043 "ProductName" "Stromarix"
VIAddVersionKey /LANG=1043 "CompanyName" "The Stromarix developers"
VIAddVersionKey /LANG=1043 "LegalCopyright" "Copyright ${YEAR} The Stromarix developers"
VIAddVersionKey /LANG=1043 "FileDescription" "Stromarix installatie"
VIAddVersionKey /LANG=1043 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1043 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PANEL}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\stromarix.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "Dutch"

!include "${__FILEDIR__}/common.nsh"

; The exit status of a run whose files could not all be copied.
!define EXIT_COPY_FAILED 3

; The folder of the installation made before, when it is another than
; $INSTDIR: that one is removed once this one is complete, so that one
; installation and one PATH entry remain.
Var PreviousFolder
; 1 from the start of copying until the installation is registered: a run
; that fails in between takes away what it wrote (.onInstFailed).
Var Copying
; 1 when $INSTDIR holds the installation made before: a failed copy there
; leaves it incomplete, so that it is unregistered as well.
Var Updating
; The exit status of a run that fails once copying has begun.
Var FailStatus

LangString InUse ${LANG_DUTCH} "Stromarix is nog geopend: $R1 is in gebruik en kan niet worden \
    vervangen.$\r$\n$\r$\nSluit Stromarix (en een lopend stromarix-batch.exe) en probeer het \
    opnieuw, of annuleer: er is dan niets veranderd."
LangString CopyFailed ${LANG_DUTCH} "De bestanden konden niet naar $INSTDIR worden gekopieerd. \
    Stromarix wordt niet geïnstalleerd; wat al gekopieerd was, wordt weer verwijderd."
LangString PreviousRemoved ${LANG_DUTCH} "De vorige installatie in $PreviousFolder is verwijderd."
LangString PreviousStays ${LANG_DUTCH} "De vorige installatie in $PreviousFolder kon niet worden \
    verwijderd (status $R0). Stromarix is niet in $INSTDIR geïnstalleerd."
LangString PathTooLong ${LANG_DUTCH} "Het PATH van de gebruiker zou langer worden dan de \
    ${PATH_LIMIT} tekens die Windows toestaat; de map $INSTDIR is er niet aan toegevoegd."
LangString PathNotRead ${LANG_DUTCH} "Het PATH van de gebruiker kon niet worden gelezen \
    (fout $R2); de map $INSTDIR is er niet aan toegevoegd."
LangString PathNotWritten ${LANG_DUTCH} "Het PATH van de gebruiker kon niet worden geschreven \
    (fout $R2); de map $INSTDIR is er niet aan toegevoegd."
LangString DescProgram ${LANG_DUTCH} "Stromarix en het batchprogramma stromarix-batch.exe."
LangString DescPath ${LANG_DUTCH} "Voegt de programmamap toe aan het PATH van de gebruiker, \
    zodat stromarix-batch.exe in elk nieuw opdrachtvenster werkt."

; Told at once, and checked again just before copying.
Function .onInit
    ReadRegStr $PreviousFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
    !insertmacro WAIT_UNTIL_CLOSED "$(InUse)" "$INSTDIR" "$PreviousFolder"
FunctionEnd

; The files this run wrote, and the folder when that is left empty.
Function RemoveCopied
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
FunctionEnd

Function .onInstFailed
    ${If} $Copying == 1
        Call RemoveCopied
        ${If} $Updating == 1
            Call Unregister
        ${EndIf}
        SetErrorLevel $FailStatus
    ${EndIf}
FunctionEnd

Section "Stromarix" SecProgram
    SectionIn RO
    !insertmacro WAIT_UNTIL_CLOSED "$(InUse)" "$INSTDIR" "$PreviousFolder"
    StrCpy $Updating 0
    ${If} $PreviousFolder == $INSTDIR
        StrCpy $Updating 1
        StrCpy $PreviousFolder ""
    ${EndIf}
    StrCpy $Copying 1
    StrCpy $FailStatus ${EXIT_COPY_FAILED}
    ; A file that cannot be written stops the run (AllowSkipFiles off; the
    ; shown setup offers Retry and Cancel); a folder that cannot be made
    ; leaves the error flag.
    ClearErrors
    SetOutPath "$INSTDIR"
    File /r "${FOLDER}/*"
    File "/oname=uninstall.exe" "${UNINSTALLER}"
    ${If} ${Errors}
        DetailPrint "$(CopyFailed)"
        MessageBox MB_OK|MB_ICONSTOP "$(CopyFailed)" /SD IDOK
        Abort
    ${EndIf}

    ${If} $PreviousFolder != ""
        ${If} ${FileExists} "$PreviousFolder\uninstall.exe"
            ExecWait '"$PreviousFolder\uninstall.exe" /S' $R0
        ${Else}
            ; Its folder is gone: only its registration is left.
            StrCpy $R0 0
            Call Unregister
        ${EndIf}
        ${If} $R0 != 0
            DetailPrint "$(PreviousStays)"
            MessageBox MB_OK|MB_ICONSTOP "$(PreviousStays)" /SD IDOK
            StrCpy $Updating 0
            StrCpy $FailStatus $R0
            Abort
        ${EndIf}
        DetailPrint "$(PreviousRemoved)"
    ${EndIf}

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
    StrCpy $Copying 0
SectionEnd

; Adds $R1 at the end of the PATH in $PathBuffer. $R2: 0, or 1 when the PATH
; would grow past what Windows keeps (nothing added then).
Function AppendPathEntry
    Push $R3
    Push $R4
    System::Call 'kernel32::lstrlenW(p $PathBuffer) i .R3'
    StrLen $R4 $R1
    ; The PATH, a separator and the folder.
    IntOp $R4 $R4 + $R3
    IntOp $R4 $R4 - 1
    ${If} $R4 >= ${PATH_LIMIT}
        StrCpy $R2 1
    ${Else}
        StrCpy $R2 0
        ; An empty PATH, or one that ends in ";", needs no separator of its own.
        IntOp $R3 $R3 - 2
        IntOp $R3 $R3 * 2
        IntPtrOp $R3 $PathBuffer + $R3
        System::Call 'kernel32::lstrcmpW(p R3, w ";;") i .R4'
        ${If} $R4 == 0
            System::Call '*$R3(&i2 0)'
            System::Call 'kernel32::lstrcatW(p $PathBuffer, w ";")'
        ${EndIf}
        System::Call 'kernel32::lstrcatW(p $PathBuffer, w R1)'
        System::Call 'kernel32::lstrcatW(p $PathBuffer, w ";")'
    ${EndIf}
    Pop $R4
    Pop $R3
FunctionEnd

; The folder on the user's own PATH (HKCU\Environment), once. The uninstall
; key remembers the entry, so that the uninstaller removes that entry only,
; and only when this setup added it. A PATH of any length Windows keeps is
; read and written whole (common.nsh).
Section "Batchprogramma in PATH" SecPath
    StrCpy $R1 "$INSTDIR"
    Call ReadUserPath
    ${If} $R2 != 0
        DetailPrint "$(PathNotRead)"
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathNotRead)" /SD IDOK
        Return
    ${EndIf}
    Call FindPathEntry
    ${If} $R5 != 0
        System::Free $PathBuffer
        Return
    ${EndIf}
    Call AppendPathEntry
    ${If} $R2 != 0
        System::Free $PathBuffer
        DetailPrint "$(PathTooLong)"
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
        Return
    ${EndIf}
    Call WriteUserPath
    ${If} $R2 != 0
        DetailPrint "$(PathNotWritten)"
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathNotWritten)" /SD IDOK
        Return
    ${EndIf}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "PathEntry" "$R1"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(DescProgram)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "$(DescPath)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END
