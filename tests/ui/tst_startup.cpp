// The windows as the program shows them, on a real display with no window
// manager (a kiosk, a test display): the crossroads window takes the keyboard
// itself, so that what the user types at once replaces the first field's "0";
// and both windows tell a window manager that they keep their size.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#ifdef STROMARIX_TEST_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

#include "HelpUnit.h"
#include "HoofdUnit.h"

namespace {

#ifdef STROMARIX_TEST_XCB
// A window property as 32-bit values; empty if the window has none.
std::vector<std::uint32_t> Property(QWidget* window, const char* name)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto free = [](void* reply) { std::free(reply); };
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const std::unique_ptr<xcb_get_property_reply_t, decltype(free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0,
                                                static_cast<xcb_window_t>(window->winId()),
                                                atom->atom, XCB_ATOM_ANY, 0, 64),
                               nullptr),
        free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}
#endif

} // namespace

using namespace stromarix::ui;

class TestStartup final : public QObject {
    Q_OBJECT

private slots:
    void typingAtOnceReachesTheFirstField()
    {
        THoofdForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Keys as the window system hands them to the window.
        QWindow* window = form.windowHandle();
        QTest::keyClick(window, Qt::Key_Minus);
        QTest::keyClick(window, Qt::Key_5);
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("-5"));
    }

    void windowsKeepTheirSize()
    {
#ifndef STROMARIX_TEST_XCB
        QSKIP("the window manager's hints are checked under X11");
#else
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("not on X11");
        THoofdForm form;
        auto* help = new THelpForm(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(help)}) {
            const QString name = window->objectName();
            // The Motif hints: flags, functions, decorations. A function or
            // decoration list with its first bit set names what is left out.
            const std::vector<std::uint32_t> motif = Property(window, "_MOTIF_WM_HINTS");
            QVERIFY2(motif.size() >= 3, qPrintable(name));
            QVERIFY2((motif[0] & 3u) == 3u, qPrintable(name)); // both lists given
            const auto offers = [](std::uint32_t list, std::uint32_t bit) {
                return (list & 1u) != 0 ? (list & bit) == 0 : (list & bit) != 0;
            };
            QVERIFY2(!offers(motif[1], 1u << 1), qPrintable(name + " offers resizing"));
            QVERIFY2(!offers(motif[1], 1u << 4), qPrintable(name + " offers maximizing"));
            QVERIFY2(!offers(motif[2], 1u << 2), qPrintable(name + " has resize handles"));
            QVERIFY2(!offers(motif[2], 1u << 6), qPrintable(name + " has a maximize box"));
            QVERIFY2(offers(motif[1], 1u << 5), qPrintable(name + " cannot be closed"));
            QCOMPARE(offers(motif[1], 1u << 3), window == &form); // minimize
            // WM_NORMAL_HINTS: the least and the largest size, both the
            // window's own.
            const std::vector<std::uint32_t> normal = Property(window, "WM_NORMAL_HINTS");
            QVERIFY2(normal.size() >= 9, qPrintable(name));
            QVERIFY2((normal[0] & (3u << 4)) == (3u << 4), qPrintable(name));
            const QSize least(static_cast<int>(normal[5]), static_cast<int>(normal[6]));
            const QSize largest(static_cast<int>(normal[7]), static_cast<int>(normal[8]));
            QCOMPARE(least, window->size());
            QCOMPARE(largest, window->size());
        }
#endif
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
