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

QString GenericFormFamily()
{
    // fontconfig's name for the system's sans-serif face, as Qt's default
    // font asks for it, so that where the sizes meet the two share one font.
    return QStringLiteral("Sans Serif");
}

} // namespace stromarix::ui::platform
