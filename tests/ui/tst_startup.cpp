// The crossroads window as the program shows it at start, on a real display
// with no window manager (a kiosk, a test display): it takes the keyboard
// itself, so that what the user types at once replaces the first field's "0".
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "HoofdUnit.h"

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
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
