/*
 * Opens addresses through Qt's desktop services, names the form fonts and, under X11, rewrites a
 * window's Motif hints so that resizing and maximizing are not offered. The hint code is built
 * only with STROMARIX_HAVE_XCB; otherwise DeclareFixedSize does nothing. It starts from the hints
 * already on the window, or from defaults that allow everything, and writes all five values back.
 */
#include "Platform.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>

#ifdef STROMARIX_HAVE_XCB
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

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

#ifdef STROMARIX_HAVE_XCB

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHasFunctions = 1u << 0;
constexpr std::uint32_t kHasDecorations = 1u << 1;
constexpr std::uint32_t kAll = 1u << 0; // the other bits then say what is left out
constexpr std::uint32_t kFunctionResize = 1u << 1;
constexpr std::uint32_t kFunctionMaximize = 1u << 4;
constexpr std::uint32_t kDecorationResizeHandle = 1u << 2;
constexpr std::uint32_t kDecorationMaximize = 1u << 6;

// With kAll set the other bits name exclusions, so taking something out sets its bit; without kAll
// it clears the bit. Taking out resize and maximize (2 + 16 = 18) turns 1 into 19, but 62 into 44.
std::uint32_t Without(std::uint32_t set, std::uint32_t bits)
{
    return (set & kAll) != 0 ? set | bits : set & ~bits;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

} // namespace

void DeclareFixedSize(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    constexpr const char* kName = "_MOTIF_WM_HINTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kName)), kName),
        nullptr));
    if (!atom)
        return;
    // Qt's own hints, with resizing and maximizing taken out.
    std::array<std::uint32_t, 5> hints{kHasFunctions | kHasDecorations, kAll, kAll, 0, 0};
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> now(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, atom->atom, atom->atom, 0, 5), nullptr));
    // Accepts only five 32-bit values, 20 bytes; a missing or shorter property leaves the defaults
    // in place.
    if (now && now->format == 32 && xcb_get_property_value_length(now.get()) == 20) {
        std::memcpy(hints.data(), xcb_get_property_value(now.get()), 20);
        // An unflagged field counts for nothing, so it becomes kAll before its flag is set below;
        // a leftover 0 would otherwise forbid everything.
        if ((hints[0] & kHasFunctions) == 0)
            hints[1] = kAll;
        if ((hints[0] & kHasDecorations) == 0)
            hints[2] = kAll;
        hints[0] |= kHasFunctions | kHasDecorations;
    }
    hints[1] = Without(hints[1], kFunctionResize | kFunctionMaximize);
    hints[2] = Without(hints[2], kDecorationResizeHandle | kDecorationMaximize);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    // xcb buffers requests, so the change is pushed out now.
    xcb_flush(connection);
}

#else

void DeclareFixedSize(QWidget*) {}

#endif

} // namespace stromarix::ui::platform
