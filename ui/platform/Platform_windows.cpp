#include "Platform.h"

#include <qt_windows.h>
#include <shellapi.h>

namespace stromarix::ui::platform {

void ShellOpen(const QString& address)
{
    // The "open" verb starts the user's browser, its new window maximized.
    ::ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(address.utf16()), nullptr,
                    nullptr, SW_SHOWMAXIMIZED);
}

QStringList FormFontFamilies()
{
    return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")};
}

QString GenericFormFamily()
{
    return {};
}

void DeclareFixedSize(QWidget*)
{
    // Qt::MSWindowsFixedSizeDialogHint already gives the window a fixed
    // frame (no WS_THICKFRAME), and no maximize box is asked for.
}

} // namespace stromarix::ui::platform
