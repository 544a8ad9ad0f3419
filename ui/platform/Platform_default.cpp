#include "Platform.h"

#include <QDesktopServices>
#include <QUrl>

namespace stromarix::ui::platform {

void ShellOpen(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

QStringList FormFontFamilies()
{
    return {QStringLiteral("MS Sans Serif")};
}

} // namespace stromarix::ui::platform
