// The help and info window: shown modally again and again from the same
// object, its texts, focus, Esc, the build box and the web address.
#include <QDesktopServices>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <memory>

#include "Controls.h"
#include "HelpUnit.h"
#include "HoofdUnit.h"
#include "ModalWatcher.h"
#include "OnScreen.h"
#include "UrlCatcher.h"

using namespace stromarix::ui;

namespace {

// Compared character for character with Memo1's plain text, so the spaces that end two of the
// lines and the doubled blank lines are part of the expectation. Joined with '\n', the 25 entries
// hold 24 line breaks; helpLinesStayWhole has the count 25 written out, so adding or dropping a
// line means changing it there too.
const QStringList kHelpLines{
    "Stromarix is een programma dat intensiteiten verdeelt over de",
    "verschillende richtingen van een kruispunt. U kunt dit pro-",
    "gramma gebruiken als u bijvoorbeeld slechts de beschikking",
    "heeft over etmaalintensiteiten (bijvoorbeeld gegevens uit ",
    "een verkeersmodel).",
    "",
    "",
    "WERKWIJZE",
    "",
    "- Vul eerst de intensiteiten in bij de witte vakjes (ingaande",
    "  en uitgaande intensiteiten).",
    "- Druk op 'Toedelen'.",
    "- Naar wens kunnen bepaalde richtingen handmatig worden",
    "  aangepast door in de grijze vakjes een andere intensiteit in",
    "  te vullen.",
    "- Druk op 'Kalibreren'.",
    "",
    "De gele getallen geven de verschillen aan. Deze dienen zo",
    "veel mogelijk de nul te benaderen.",
    "",
    "",
    "INFO",
    "",
    "Kijk op onze internetpagina voor meer verkeerskundige ",
    "software.",
};

} // namespace

// Except for infoTextsWhateverWindowComesFirst, the tests share one pattern: queue a handler with
// ModalWatcher::Expect, click BitBtn2 on the main window, and let the handler act while the help
// window is up. The handler stores what it sees in local variables, which are judged after the
// click has returned. A failing QVERIFY or QCOMPARE inside a handler is recorded but leaves only
// the lambda, so the checks after the click must cope with a handler that stopped halfway.
class TestHelpForm final : public QObject {
    Q_OBJECT

    std::unique_ptr<THoofdForm> m_main;
    THelpForm* m_help = nullptr; // owned by m_main, as in the program

    // Searches the whole tree below m_help, whichever test has set that pointer. Both the object
    // name and the type T must match, so asking for Child<QWidget> finds a control whatever its
    // widget class.
    template <typename T> T* Child(const char* name) const
    {
        auto* child = m_help->findChild<T*>(QLatin1String(name));
        Q_ASSERT(child);
        return child;
    }
    // The order of the names fixes the order of the result: program name, version, the line on
    // free use, web address. The expected lists in the tests rely on it.
    QStringList InfoTexts() const
    {
        QStringList texts;
        for (const char* name : {"Label1", "Label2", "Label3", "Label4"})
            texts.append(Child<TLabel>(name)->text());
        return texts;
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no test inherits focus,
    // selection or position from another. SetHelpForm must come before a click on BitBtn2, which
    // brings up this very object. The wait matters because keyboard focus is only given out within
    // an active window.
    void init()
    {
        m_main = std::make_unique<THoofdForm>();
        m_help = new THelpForm(m_main.get());
        m_main->SetHelpForm(m_help);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }
    // Deleting the main window deletes its child, the help window, too; m_help is cleared so that
    // it does not point at a deleted object. After infoTextsWhateverWindowComesFirst m_main is
    // already empty and the reset does nothing.
    void cleanup()
    {
        m_main.reset();
        m_help = nullptr;
    }

    // The second round carries the weight: round 1 leaves Memo1 focused with all its text
    // selected, and round 2 must again find the focus on GroupBox2 and no selection.
    void openedTwice()
    {
        ModalWatcher watcher;
        auto* helpButton = m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        QWidget* road = m_main->findChild<QWidget*>(QStringLiteral("Panel2"));
        // The version macro is a string literal that the compiler glues to "Versie ", so the
        // expectation follows the version being built.
        const QStringList expectedInfo{"Stromarix", "Versie " STROMARIX_VERSION_TEXT,
                                       "Gratis voor verkeerskundigen",
                                       "https://www.stromarix.example"};
        for (int round = 1; round <= 2; ++round) {
            QWidget* shown = nullptr;
            bool focusOnInfo = false;
            bool selectionEmpty = false;
            QStringList info;
            QString help;
            bool closedByEsc = false;
            watcher.Expect([&](QWidget* modal) {
                shown = modal;
                // Focus arrives with the window's activation, which may come after the handler has
                // started, hence a wait instead of a single look.
                focusOnInfo = QTest::qWaitFor(
                    [&] { return QApplication::focusWidget() == Child<QGroupBox>("GroupBox2"); });
                selectionEmpty = !Child<QPlainTextEdit>("Memo1")->textCursor().hasSelection();
                info = InfoTexts();
                help = Child<QPlainTextEdit>("Memo1")->toPlainText();
                // Leave the help text focused and selected; the next showing
                // starts afresh.
                Child<QPlainTextEdit>("Memo1")->setFocus();
                Child<QPlainTextEdit>("Memo1")->selectAll();
                // Sent to the focused Memo1, not to the window, so the key has to get through the
                // text control before it can close anything.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                // Read while the handler is still running, so that only the Esc just sent can
                // account for the window being gone.
                closedByEsc = !modal->isVisible();
            });
            helpButton->click();
            QCOMPARE(watcher.HandlersLeft(), 0);
            // QCOMPARE wants the same type on both sides, hence the cast. The pointer comparison
            // proves that the one existing object was shown, not a new copy.
            QCOMPARE(shown, static_cast<QWidget*>(m_help));
            QVERIFY(focusOnInfo);
            QVERIFY(selectionEmpty);
            QVERIFY(closedByEsc);
            QCOMPARE(info, expectedInfo);
            QCOMPARE(help, kHelpLines.join('\n'));
            QCOMPARE(m_help->windowTitle(), QStringLiteral("Help & Info"));
            QVERIFY(!m_help->isVisible());
            // Back in the main window, on its road surface.
            QCOMPARE(m_main->focusWidget(), road);
        }
        QVERIFY(watcher.Boxes().isEmpty());
    }

    void centredOnEveryShowing()
    {
        // The client area lands on the screen's centre each time, not the
        // frame (which the window system knows only after the first).
        ModalWatcher watcher;
        QList<QRect> shownAt;
        for (int round = 0; round < 3; ++round) {
            watcher.Expect([&](QWidget* modal) {
                QVERIFY(QTest::qWaitForWindowExposed(modal));
                // For a window, geometry() leaves out the frame and title bar, so the positions
                // compared below are those of the client area.
                shownAt.append(modal->geometry());
            });
            m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        }
        // Must precede the at() calls: a handler that gave up on the exposure wait appends
        // nothing, and the list would be too short to index.
        QCOMPARE(shownAt.size(), 3);
        QCOMPARE(shownAt.at(1), shownAt.at(0));
        QCOMPARE(shownAt.at(2), shownAt.at(0));
        const QPoint offset =
            shownAt.at(0).center() - m_help->screen()->availableGeometry().center();
        // manhattanLength() adds the two distances, which leaves room for whole-pixel rounding: an
        // offset of (1, -1) counts as 2 and passes, (2, 1) counts as 3 and fails.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    void focusIsVisible_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "Fusion";
        // Hides focus cues until the keyboard is used, as Windows does.
        QTest::newRow("Windows") << "Windows";
    }
    void focusIsVisible()
    {
        // The Info group (where each showing starts) and OK look different
        // with the focus than without.
        QFETCH(QString, style);
        // The style is remembered by name because setStyle deletes the previous style object. The
        // guard puts it back even when a check below leaves the function early.
        const QString before = QApplication::style()->name();
        QApplication::setStyle(style);
        const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
        // setStyle leaves the current style in place when it cannot create the one named; without
        // this check the row would then quietly test the wrong style. Letter case is ignored.
        QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
        ModalWatcher watcher;
        auto* info = Child<QGroupBox>("GroupBox2");
        auto* ok = Child<QPushButton>("BitBtn1");
        QImage infoFocused, infoPlain, okFocused, okPlain;
        watcher.Expect([&](QWidget*) {
            QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == info; }));
            // One move of the focus yields all four pictures: first the group has it and OK does
            // not, then the other way round. grab() renders the widget anew, so this shows what
            // the style draws, not what is on the screen.
            infoFocused = info->grab().toImage();
            okPlain = ok->grab().toImage();
            ok->setFocus();
            infoPlain = info->grab().toImage();
            okFocused = ok->grab().toImage();
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        // okFocused is the last picture taken, so its being filled proves that the handler ran to
        // its end. Otherwise a missing picture would count as a different one below.
        QVERIFY(!infoFocused.isNull() && !okFocused.isNull());
        QVERIFY(infoFocused != infoPlain);
        QVERIFY(okFocused != okPlain);
    }

    void focusCueOnScreen_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Info group") << "GroupBox2";
        QTest::newRow("help text") << "Memo1";
    }
    void focusCueOnScreen()
    {
        // Taking the focus changes what the screen shows of the control;
        // losing it changes it back.
        QFETCH(QString, control);
        // A caret that does not blink: the same at every look.
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        // The setting applies to the whole application, so the old value is kept and the guard
        // below restores it for later tests.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        const auto restore =
            qScopeGuard([&] { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); });
        ModalWatcher watcher;
        auto* target = Child<QWidget>(qPrintable(control));
        auto* ok = Child<QPushButton>("BitBtn1");
        QImage plain, focused, plainAgain;
        watcher.Expect([&](QWidget*) {
            QVERIFY(QTest::qWaitFor(
                [&] { return QApplication::focusWidget() == Child<QGroupBox>("GroupBox2"); }));
            // OK serves as the neutral place for the focus: three pictures of the target are
            // taken, before it has the focus, while it has it, and after it has lost it.
            ok->setFocus();
            plain = OnScreen(target);
            target->setFocus(); // as the window's activation or Tab does
            QCOMPARE(QApplication::focusWidget(), target);
            focused = OnScreen(target);
            ok->setFocus();
            plainAgain = OnScreen(target);
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        QVERIFY(!plain.isNull());
        // Images of unequal size also compare as different; equal sizes make sure that the next
        // check is about the pixels.
        QCOMPARE(focused.size(), plain.size());
        QVERIFY(focused != plain);
        // Demands an exact match, so a focus frame or caret that is not fully wiped from the
        // screen fails here.
        QCOMPARE(plainAgain, plain);
    }

    void openingShowsTheInfoGroupFocused()
    {
        // On the screen, not only in a fresh rendering: the group takes the
        // focus when the window is activated, after its first painting.
        ModalWatcher watcher;
        auto* info = Child<QGroupBox>("GroupBox2");
        QImage opened, plain;
        watcher.Expect([&](QWidget*) {
            QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == info; }));
            // Taken before the test itself moves any focus, so the cue must come from the opening
            // alone. The second picture, with the focus on OK, gives the look to tell it apart
            // from.
            opened = OnScreen(info);
            Child<QPushButton>("BitBtn1")->setFocus();
            plain = OnScreen(info);
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        QVERIFY(!opened.isNull());
        QVERIFY(opened != plain);
    }

    void reopenedAfterTheHelpTextHadTheFocus()
    {
        // Tab, Tab from the Info group reaches the help text and its caret;
        // Esc closes. The next showing starts on the Info group alone: the
        // help text looks as it did on the first showing, with no caret.
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        const auto restore =
            qScopeGuard([&] { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); });
        ModalWatcher watcher;
        auto* memo = Child<QPlainTextEdit>("Memo1");
        auto* info = Child<QGroupBox>("GroupBox2");
        const auto onInfo = [&] { return QApplication::focusWidget() == info; };
        QImage first, withCaret, reopened;
        QWidget* tabbedTo = nullptr;
        // Both handlers are queued before the first click and are used up in order: this one
        // serves the first showing, the next one the second.
        watcher.Expect([&](QWidget*) {
            QVERIFY(QTest::qWaitFor(onInfo));
            first = OnScreen(memo);
            // The receiver is looked up again at each step, since the first Tab has already moved
            // the focus to another control.
            for (int i = 0; i < 2; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            tabbedTo = QApplication::focusWidget();
            withCaret = OnScreen(memo);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        watcher.Expect([&](QWidget* modal) {
            QVERIFY(QTest::qWaitFor(onInfo));
            reopened = OnScreen(memo);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        auto* helpButton = m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        helpButton->click();
        helpButton->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        QCOMPARE(tabbedTo, static_cast<QWidget*>(memo));
        QVERIFY(!first.isNull());
        QVERIFY(withCaret != first); // the caret shows on the screen
        // Only meaningful together with the check above: that one shows that a caret would change
        // the picture, this one that none is left.
        QCOMPARE(reopened, first);
    }

    void enterOrSpacePressesOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // Each row sends one key to the focused OK button. The key travels as an int through the data
    // table and is cast back to Qt::Key here.
    void enterOrSpacePressesOk()
    {
        QFETCH(int, key);
        ModalWatcher watcher;
        bool closed = false;
        watcher.Expect([&](QWidget* modal) {
            auto* ok = Child<QPushButton>("BitBtn1");
            ok->setFocus();
            // Qt::Key_Enter is the key on the numeric keypad, and real presses of it carry
            // KeypadModifier; Return and Space come without a modifier.
            QTest::keyClick(ok, Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            closed = !modal->isVisible();
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        QVERIFY(closed);
    }

    void buildBox()
    {
        ModalWatcher watcher;
        bool helpBehindBox = false;
        bool helpStillOpen = false;
        watcher.Expect([&](QWidget* modal) {
            // Queued from within the outer handler, because the double click below brings up the
            // box and does not come back until it is closed. A handler added after the double
            // click would be too late.
            watcher.Expect([&](QWidget*) { helpBehindBox = m_help->isVisible(); });
            QTest::mouseDClick(Child<TIconImage>("Image1"), Qt::LeftButton);
            // By now the box has closed, so this tells whether closing it left the help window
            // standing. The Esc that follows then ends the help window itself.
            helpStillOpen = modal->isVisible();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        QVERIFY(helpBehindBox);
        QVERIFY(helpStillOpen);
        // Checked before front() is used, which needs a list that is not empty.
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes().front().caption, QStringLiteral("Informatie"));
        QCOMPARE(watcher.Boxes().front().text, QStringLiteral("Build: 17.10.2002"));
        QCOMPARE(watcher.Boxes().front().icon, QMessageBox::Information);
    }

    void layoutAndTextsFit()
    {
        QCOMPARE(m_help->size(), QSize(356, 313));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, which the
        // fixed positions below depend on.
        QCOMPARE(m_help->minimumSize(), m_help->maximumSize());
        QVERIFY(!(m_help->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(m_help->windowFlags() & Qt::WindowMaximizeButtonHint));
        auto* info = Child<QGroupBox>("GroupBox2");
        QCOMPARE(Child<QGroupBox>("GroupBox1")->title(), QStringLiteral(" Help: "));
        QCOMPARE(info->title(), QStringLiteral(" Info: "));
        QCOMPARE(Child<QPlainTextEdit>("Memo1")->geometry(), QRect(10, 20, 326, 176));
        QCOMPARE(Child<QPlainTextEdit>("Memo1")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(info->geometry(), QRect(5, 220, 236, 86));
        QCOMPARE(Child<TIconImage>("Image1")->geometry(), QRect(10, 20, 36, 36));
        QCOMPARE(Child<QPushButton>("BitBtn1")->geometry(), QRect(265, 280, 85, 25));
        QCOMPARE(Child<QPushButton>("BitBtn1")->text(), QStringLiteral("&OK"));
        QVERIFY(Child<TLabel>("Label1")->font().bold());
        QCOMPARE(Child<TLabel>("Label4")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(Child<TLabel>("Label4")->font().underline());
        QCOMPARE(Child<TLabel>("Label4")->cursor().shape(), Qt::PointingHandCursor);
        // The button is 85 pixels wide, so its caption must not ask for more in the font and style
        // in use.
        QVERIFY(Child<QPushButton>("BitBtn1")->sizeHint().width() <= 85);

        // Each info text fits inside the group's frame, as the window shows.
        // The labels measure themselves on first showing, so look while open.
        ModalWatcher watcher;
        QStringList misfits;
        int looked = 0;
        watcher.Expect([&](QWidget*) {
            // Keeps two pixels free at the right and bottom for the frame. The group is 236 by 86,
            // which leaves 234 by 84: a label starting at x = 50 may be at most 184 wide.
            const QRect inside = info->rect().adjusted(0, 0, -2, -2);
            for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
                const TLabel* label = Child<TLabel>(name);
                const QFontMetrics metrics(label->font());
                if (label->x() != 50 || label->width() < metrics.horizontalAdvance(label->text()) ||
                    label->height() < metrics.height() || !inside.contains(label->geometry()))
                    misfits.append(QLatin1String(name));
                ++looked;
            }
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        // An empty list of misfits would also result if the handler had never run; the count shows
        // that all four labels were measured.
        QCOMPARE(looked, 4);
        QCOMPARE(misfits, QStringList());
    }

    void helpLinesStayWhole()
    {
        // Each of the 25 lines shows as one line, also in a fallback font
        // wider than the one the text was written for; the font keeps the
        // window's family, its pixel size and its width.
        ModalWatcher watcher;
        auto* memo = Child<QPlainTextEdit>("Memo1");
        QList<int> broken;
        int blocks = 0;
        QFont font;
        watcher.Expect([&](QWidget*) {
            QCoreApplication::processEvents(); // let the text lay itself out
            blocks = memo->document()->blockCount();
            for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
                // Every line of the text is a block of its own, and a block that wraps has more
                // than one layout line. Blank lines count as one as well. Block numbers start at
                // 0, so adding 1 reports the position as counted from the first help line.
                if (!b.layout() || b.layout()->lineCount() != 1)
                    broken.append(b.blockNumber() + 1);
            }
            font = memo->font();
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(blocks, 25);
        QCOMPARE(broken, QList<int>());
        QCOMPARE(font.families(), m_help->font().families());
        QCOMPARE(font.pixelSize(), 11);
        // Not narrowed: a squeezed face is hard to read.
        QVERIFY2(font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched,
                 qPrintable(QString::number(font.stretch())));
    }

    void helpTextReadOnlyButSelectable()
    {
        ModalWatcher watcher;
        auto* memo = Child<QPlainTextEdit>("Memo1");
        QString afterTyping;
        qsizetype selected = 0;
        QStringList tabbedTo;
        int scrollRange = 0;
        bool active = false;
        watcher.Expect([&](QWidget* modal) {
            active = QTest::qWaitForWindowActive(modal);
            memo->setFocus();
            // Typing and Delete go to a focused text control in an active window, so unchanged
            // text shows that it refuses edits, not that the keys went astray.
            QTest::keyClicks(memo, QStringLiteral("abc"));
            QTest::keyClick(memo, Qt::Key_Delete);
            afterTyping = memo->toPlainText();
            QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
            // selectedText() separates lines with a Unicode paragraph separator instead of '\n'.
            // Both are one character, so the length can be compared with the joined help lines,
            // but the text itself could not.
            selected = memo->textCursor().selectedText().size();
            // Tab leaves the help text: on to OK, and round again.
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                tabbedTo.append(QApplication::focusWidget()->objectName());
            }
            scrollRange = memo->verticalScrollBar()->maximum();
        });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        QVERIFY(active);
        QCOMPARE(afterTyping, kHelpLines.join('\n'));
        QCOMPARE(selected, kHelpLines.join('\n').size());
        // The extra parentheses keep the macro from splitting its arguments at the comma in the
        // braces. The list also shows that the Info group is no stop on the way round: from OK,
        // Tab goes straight back to the help text.
        QCOMPARE(tabbedTo, (QStringList{"BitBtn1", "Memo1"}));
        // Memo1 is 176 pixels high, which gives 25 lines about 7 pixels each, less than the
        // 11-pixel font needs.
        QVERIFY(scrollRange > 0); // more text than room: it scrolls
    }

    void infoTextsWhateverWindowComesFirst()
    {
        // The info window needs no main window made before it to know the
        // program's name and web address.
        m_main.reset();
        ReleaseProgramTexts();
        THelpForm alone;
        m_help = &alone;
        // Locals are destroyed in reverse order: the guard clears m_help before the window on the
        // stack goes away, so cleanup() and later tests never see its address.
        const auto forget = qScopeGuard([&] { m_help = nullptr; });
        QCOMPARE(InfoTexts(),
                 (QStringList{"Stromarix", "Versie " STROMARIX_VERSION_TEXT,
                              "Gratis voor verkeerskundigen", "https://www.stromarix.example"}));
        // Made while the other window still exists, to check the opposite order too: the main
        // window gets its title although it comes second.
        THoofdForm second;
        QCOMPARE(second.windowTitle(), QStringLiteral("Stromarix"));
    }

    void webAddressOpens()
    {
        // Set up before the click so that the address ends up in its list, where the test can read
        // it.
        UrlCatcher catcher;
        ModalWatcher watcher;
        watcher.Expect(
            [&](QWidget*) { QTest::mouseClick(Child<TLabel>("Label4"), Qt::LeftButton); });
        m_main->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(watcher.HandlersLeft(), 0);
        // Comparing the whole list also rules out that one click opens the address twice.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.stromarix.example"))});
    }
};

QTEST_MAIN(TestHelpForm)
#include "tst_helpform.moc"
