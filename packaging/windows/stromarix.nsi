; Per-user setup program: no administrator rights, a Start-menu entry, the
; folder on the user's PATH if wanted, and the uninstaller (uninstall.nsi).
; makensis -DVERSION=... -DYEAR=<copyright year> -DFOLDER=<staged program folder>
;          -DPROGRAM_LIST=<file> -DUNINSTALLER=<uninstall.exe> -DOUTFILE=<setup.exe>
;          -DICON=<stromarix.ico> -DPANEL=<side picture.bmp> stromarix.nsi
; 64-bit, like the programs; Wine runs it without its 32-bit half.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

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
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\stromarix.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "Dutch"

!include "${__FILEDIR__}/common.nsh"

LangString InUse ${LANG_DUTCH} "Stromarix is nog geopend: $R1 is in gebruik en kan niet worden \
    vervangen.$\r$\n$\r$\nSluit Stromarix (en een lopend stromarix-batch.exe) en probeer het \
    opnieuw, of annuleer: er is dan niets veranderd."
LangString PathTooLong ${LANG_DUTCH} "Het PATH van de gebruiker is te lang om veilig aan te \
    passen; de map $INSTDIR is er niet aan toegevoegd."
LangString DescProgram ${LANG_DUTCH} "Stromarix en het batchprogramma stromarix-batch.exe."
LangString DescPath ${LANG_DUTCH} "Voegt de programmamap toe aan het PATH van de gebruiker, \
    zodat stromarix-batch.exe in elk nieuw opdrachtvenster werkt."

; Told at once, and checked again just before copying.
Function .onInit
    !insertmacro WAIT_UNTIL_CLOSED "$(InUse)"
FunctionEnd

Section "Stromarix" SecProgram
    SectionIn RO
    !insertmacro WAIT_UNTIL_CLOSED "$(InUse)"
    SetOutPath "$INSTDIR"
    File /r "${FOLDER}/*"
    File "/oname=uninstall.exe" "${UNINSTALLER}"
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
        ; A longer value would be cut off on reading or writing.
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
