// Built without Qt SVG: the icon is offered as PNG only.

#include "svg_icon.h"

#include <QString>

bool canWriteSvgIcon()
{
    return false;
}

bool writeSvgIcon(const QString&, QString* error)
{
    *error = QStringLiteral("built without Qt SVG");
    return false;
}
