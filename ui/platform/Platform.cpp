/*
 * Sends a web address to the replaceable opener if one is set, otherwise to the system's shell.
 */
#include "Platform.h"

#include <utility>

namespace stromarix::ui::platform {

namespace {
std::function<void(const QString&)>& Opener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}
} // namespace

void OpenWebAddress(const QString& address)
{
    if (Opener())
        Opener()(address);
    else
        ShellOpen(address);
}

void SetWebAddressOpener(std::function<void(const QString&)> opener)
{
    Opener() = std::move(opener);
}

} // namespace stromarix::ui::platform
