// The calibration in the crossroads window: how it ends, what the window
// shows while it runs and what the user may do meanwhile.
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

#include "Controls.h"
#include "FormAccess.h"
#include "HelpUnit.h"
#include "HoofdUnit.h"
#include "ModalWatcher.h"
#include "stromarix/calculation.h"

using namespace stromarix;
using namespace stromarix::ui;

namespace {

using Totals = std::array<Entry, 8>;

// After the distribution: a cycle of 6,230 passes, found after 142,243.
constexpr Totals kLong{{{"Edit1", "629394"},
                        {"Edit113", "563034"},
                        {"Edit5", "387331"},
                        {"Edit118", "558214"},
                        {"Edit9", "634789"},
                        {"Edit103", "417154"},
                        {"Edit13", "348523"},
                        {"Edit110", "774832"}}};

// After the distribution: runs to the bound of a million passes; a small
// south exit typed on the way makes it stable within a few passes.
constexpr Totals kToBound{{{"Edit1", "894"},
                           {"Edit5", "3086"},
                           {"Edit9", "-2147483648"},
                           {"Edit13", "-46341"},
                           {"Edit113", "279352133"},
                           {"Edit118", "558836057"},
                           {"Edit103", "4637"},
                           {"Edit110", "2304"}}};

enum class Sheet { Slow, Long, ToBound };

const Totals& TotalsOf(Sheet sheet)
{
    switch (sheet) {
    case Sheet::Slow:
        return kSlow;
    case Sheet::Long:
        return kLong;
    case Sheet::ToBound:
        break;
    }
    return kToBound;
}

// What happens at the first chance to handle events while the window paints.
enum class Action { None, Type, Close };

// Counts the paint events of one widget.
struct PaintSpy final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Sheet)
Q_DECLARE_METATYPE(Action)

class TestCalibration final : public QObject, FormAccess {
    Q_OBJECT

    // The totals, then "&Toedelen" with its balance warning answered.
    void Distribute(Sheet sheet)
    {
        ModalWatcher watcher;
        TypeAll(TotalsOf(sheet));
        Button("BitBtn3")->click();
    }
    // Labels narrower or lower than their text.
    QStringList Misfits() const
    {
        QStringList misfits;
        for (TLabel* label : m_form->findChildren<TLabel*>()) {
            const QFontMetrics metrics(label->font());
            if (label->width() < metrics.horizontalAdvance(label->text()) ||
                label->height() < metrics.height())
                misfits.append(label->objectName() + QLatin1Char(' ') + label->text());
        }
        return misfits;
    }

private slots:
    void init() { OpenForm(); }
    void cleanup() { CloseForm(); }

    void everyEndLeavesTheWindowWhole_data()
    {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<int>("maxPasses");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("boxText"); // a pattern
        const QString none;
        QTest::newRow("stable") << Sheet::Slow << int(kDefaultMaxPasses) << Action::None << none
                                << none << none << none;
        QTest::newRow("cycle") << Sheet::Long << int(kDefaultMaxPasses) << Action::None << none
                               << none << "Attentie"
                               << "^De kalibratie is na 142243 iteraties gestopt: de verdeling "
                                  "herhaalt zich steeds na 6230 iteraties en komt niet verder in "
                                  "evenwicht\\. De best passende verdeling uit deze herhaling is "
                                  "behouden\\.$";
        QTest::newRow("bound") << Sheet::ToBound << 300000 << Action::None << none << none
                               << "Attentie"
                               << "^De kalibratie is na 300000 iteraties gestopt: het maximale "
                                  "aantal iteraties is bereikt\\.$";
        QTest::newRow("window closed") << Sheet::ToBound << int(kDefaultMaxPasses) << Action::Close
                                       << none << none << none << none;
        QTest::newRow("error typed")
            << Sheet::ToBound << int(kDefaultMaxPasses) << Action::Type << "Edit118"
            << "x"
            << "Stromarix"
            << "^'x' is not a valid integer value\\.$";
        // Where the run stands when the key comes decides how many passes it
        // took; that the new exit ends it in a cycle does not.
        QTest::newRow("typed change")
            << Sheet::ToBound << int(kDefaultMaxPasses) << Action::Type << "Edit113"
            << "0"
            << "Attentie"
            << "^De kalibratie is na \\d+ iteraties gestopt: de verdeling herhaalt zich";
    }
    void everyEndLeavesTheWindowWhole()
    {
        QFETCH(Sheet, sheet);
        QFETCH(int, maxPasses);
        QFETCH(Action, action);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QString, boxText);
        Distribute(sheet);
        m_form->SetMaxPasses(maxPasses);
        // What the library makes of it, where no one interferes.
        VolumeSheet expected = m_form->Sheet();
        CalibrationResult result;
        if (action == Action::None)
            result = Calibrate(expected, {}, maxPasses);

        ModalWatcher watcher;
        int chances = 0;
        bool paintingOff = false;
        VolumeSheet atClose;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!m_form->Busy())
                return;
            paintingOff = paintingOff || !m_form->updatesEnabled();
            // A repaint asked for at one chance to handle events (as a
            // blinking caret or a typed key asks) reaches Qt at the next,
            // where the user's action may end the calibration.
            if (++chances == 1) {
                Label("Label3")->update();
            } else if (chances == 2) {
                if (action == Action::Type) {
                    QLineEdit* edit = Field(qPrintable(field));
                    QTest::mouseClick(edit, Qt::LeftButton);
                    edit->selectAll();
                    QTest::keyClicks(edit, typed);
                } else if (action == Action::Close) {
                    atClose = m_form->Sheet();
                    m_form->close();
                }
            }
        });
        probe.start();
        Button("BitBtn4")->click();
        probe.stop();

        QVERIFY2(chances >= 2, "the calibration never handled events while it ran");
        QVERIFY2(!paintingOff, "painting was turned off during the calibration");
        QVERIFY(!m_form->Busy());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(Button("BitBtn3")->isEnabled());
        QVERIFY(Button("BitBtn4")->isEnabled());
        QVERIFY(m_form->updatesEnabled());
        for (QWidget* widget : m_form->findChildren<QWidget*>())
            QVERIFY2(widget->updatesEnabled(), qPrintable(widget->objectName()));
        QCOMPARE(Misfits(), QStringList());
        QCOMPARE(FirstDisagreement(), -1);

        if (caption.isEmpty()) {
            QCOMPARE(watcher.Boxes().size(), 0);
        } else {
            QCOMPARE(watcher.Boxes().size(), 1);
            QCOMPARE(watcher.Boxes().front().caption, caption);
            QVERIFY2(QRegularExpression(boxText).match(watcher.Boxes().front().text).hasMatch(),
                     qPrintable(watcher.Boxes().front().text));
        }
        switch (action) {
        case Action::None:
            // The same passes as the library's, to the same end.
            QCOMPARE(ShownPass(), result.passes);
            for (int c = 0; c < kCellCount; ++c)
                QCOMPARE(CellText(cellAt(c)), QString::fromStdString(expected.Text(cellAt(c))));
            break;
        case Action::Type:
            QCOMPARE(Field(qPrintable(field))->text(), typed);
            QVERIFY(ShownPass() < maxPasses);
            break;
        case Action::Close:
            // Nothing written after the close; the window opens whole again.
            QVERIFY(!m_form->isVisible());
            for (int c = 0; c < kCellCount; ++c)
                QCOMPARE(m_form->Sheet().Text(cellAt(c)), atClose.Text(cellAt(c)));
            m_form->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
            break;
        }

        // And it paints what changes next.
        PaintSpy spy;
        Field("Edit1")->installEventFilter(&spy);
        QTest::qWait(50);
        spy.paints = 0;
        Type("Edit1", QStringLiteral("12"));
        QTRY_VERIFY2(spy.paints > 0, "the window no longer paints");
        Field("Edit1")->removeEventFilter(&spy);
    }

    void focusedFieldShowsItsCell()
    {
        // Between two frames only the focused field must show its cell, but
        // it must do so whenever events are handled, so that what is typed
        // edits the cell's current text. Every field agrees at the end.
        // A million passes: events are handled 4 ms apart at the least, and
        // where handling them is dear (under Wine) not much more often.
        Distribute(Sheet::ToBound);
        m_form->SetMaxPasses(kDefaultMaxPasses);
        ModalWatcher watcher; // the bound's box
        int chances = 0;
        int checked = 0;
        QStringList wrong;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!m_form->Busy())
                return;
            ++chances;
            const auto check = [&](const char* field, Cell cell, const char* when) {
                ++checked;
                if (Field(field)->text() != CellText(cell))
                    wrong.append(QStringLiteral("%1 %2: %3, cell %4")
                                     .arg(QLatin1String(field), QLatin1String(when),
                                          Field(field)->text(), CellText(cell)));
            };
            if (chances == 1) {
                // A movement the calibration keeps rewriting; focus comes
                // with its current text.
                Field("Edit7")->setFocus();
                check("Edit7", Cell::SouthStraight, "on focus");
            } else if (chances < 6) {
                check("Edit7", Cell::SouthStraight, "focused");
                if (chances == 3) {
                    // A digit added at the end goes after the current value.
                    const QString before = CellText(Cell::SouthStraight);
                    QTest::keyClick(Field("Edit7"), Qt::Key_End);
                    QTest::keyClick(Field("Edit7"), Qt::Key_9);
                    if (CellText(Cell::SouthStraight) != before + QLatin1Char('9'))
                        wrong.append(QStringLiteral("typed onto %1, cell %2")
                                         .arg(before, CellText(Cell::SouthStraight)));
                }
            } else if (chances == 6) {
                // A total, which the calibration only reads: the user's text
                // and caret stay while the calibration runs on.
                Type("Edit5", QStringLiteral("3090"));
                Field("Edit5")->setCursorPosition(2);
            } else {
                check("Edit5", Cell::SouthIn, "typed");
                if (Field("Edit5")->cursorPosition() != 2)
                    wrong.append(QStringLiteral("Edit5 caret moved"));
            }
        });
        probe.start();
        Button("BitBtn4")->click();
        probe.stop();

        QVERIFY2(chances > 8, qPrintable(QString::number(chances)));
        QVERIFY(checked >= chances - 1); // all but the chance that typed
        QCOMPARE(wrong, QStringList());
        QCOMPARE(Field("Edit5")->text(), QStringLiteral("3090"));
        QCOMPARE(CellText(Cell::SouthIn), QStringLiteral("3090"));
        QCOMPARE(FirstDisagreement(), -1);
        QCOMPARE(Misfits(), QStringList());
    }

    void progressIsPainted()
    {
        // The fields and labels take their texts once per screen frame during
        // a calibration; the window must still show its progress, every
        // counter whole, and at the end paint normally again.
        Distribute(Sheet::ToBound);
        m_form->SetMaxPasses(300000);

        struct PaintWatch final : QObject {
            QObject* passLabel = nullptr;
            QList<int> passes;   // the pass number shown at each paint
            QStringList misfits; // a counter painted narrower than its text
            int fieldPaints = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() != QEvent::Paint)
                    return false;
                if (qobject_cast<QLineEdit*>(watched)) {
                    ++fieldPaints;
                    return false;
                }
                const auto* label = static_cast<TLabel*>(watched);
                if (watched == passLabel)
                    passes.append(label->text().mid(9).toInt());
                const QFontMetrics metrics(label->font());
                if (label->width() < metrics.horizontalAdvance(label->text()) ||
                    label->height() < metrics.height())
                    misfits.append(label->objectName() + QLatin1Char(' ') + label->text());
                return false;
            }
        } watch;
        watch.passLabel = Label("Label21");
        QList<QWidget*> watched;
        for (TLabel* label : m_form->findChildren<TLabel*>())
            watched.append(label);
        for (QLineEdit* field : m_form->findChildren<QLineEdit*>())
            watched.append(field);
        for (QWidget* widget : watched)
            widget->installEventFilter(&watch);

        ModalWatcher watcher;
        Button("BitBtn4")->click();
        QCOMPARE(watcher.Boxes().size(), 1); // the bound's box
        QCOMPARE(ShownPass(), 300000);

        QVERIFY2(watch.passes.size() >= 2, "the progress was never painted mid-way");
        QVERIFY(watch.passes.front() < 300000);
        QVERIFY(std::is_sorted(watch.passes.begin(), watch.passes.end()));
        QVERIFY(watch.fieldPaints > 0);
        QCOMPARE(watch.misfits, QStringList());
        QCOMPARE(FirstDisagreement(), -1);
        QTRY_COMPARE(watch.passes.back(), 300000);

        // A later change paints at once.
        const qsizetype before = watch.passes.size();
        Label("Label21")->setText(QStringLiteral("Iteratie 7"));
        QTRY_VERIFY(watch.passes.size() > before && watch.passes.back() == 7);
        for (QWidget* widget : watched)
            widget->removeEventFilter(&watch);
    }

    void whileCalibrating()
    {
        ModalWatcher watcher;
        TypeAll(kToBound);
        // Alt+T and Alt+K reach their buttons while these are enabled (a
        // mnemonic clicks its button a moment later).
        QTest::keyClick(m_form.get(), Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(watcher.Boxes().size(), 1); // the balance warning
        const std::array<Cell, 12> movements = movementCells();
        QVERIFY(std::any_of(movements.begin(), movements.end(), [this](Cell c) {
            return Field(kWidgetOfCell[index(c)])->text() != "0";
        }));
        watcher.Clear();

        QList<int> passes;
        bool checked = false;
        bool busyState = false;
        bool helpShown = false;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!m_form->Busy())
                return;
            passes.append(ShownPass());
            if (std::exchange(checked, true))
                return;
            busyState = !Button("BitBtn3")->isEnabled() && !Button("BitBtn4")->isEnabled() &&
                        QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            // Neither accelerator nor a direct call starts a second action.
            QTest::keyClick(m_form.get(), Qt::Key_T, Qt::AltModifier);
            QTest::keyClick(m_form.get(), Qt::Key_K, Qt::AltModifier);
            m_form->BitBtn3Click();
            m_form->BitBtn4Click();
            // The info window may open, and paints; the calibration waits.
            watcher.Expect([&](QWidget* modal) {
                helpShown = qobject_cast<THelpForm*>(modal) != nullptr && m_form->updatesEnabled();
                QTest::keyClick(modal, Qt::Key_Escape);
            });
            Button("BitBtn2")->click();
        });
        auto help = std::make_unique<THelpForm>(m_form.get());
        m_form->SetHelpForm(help.get());
        m_form->SetMaxPasses(200000);
        probe.start();
        QTRY_COMPARE(QApplication::activeWindow(), m_form.get());
        QTest::keyClick(m_form.get(), Qt::Key_K, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!passes.isEmpty() && !m_form->Busy(), 60000);
        probe.stop();
        QTest::qWait(200); // anything the accelerators might still set off

        QVERIFY(checked);
        QVERIFY(busyState);
        QVERIFY(helpShown);
        QCOMPARE(watcher.HandlersLeft(), 0);
        QVERIFY(std::is_sorted(passes.begin(), passes.end())); // never started again
        QCOMPARE(ShownPass(), 200000);
        // Only the bound's box: no balance warning from a second distribution.
        QCOMPARE(watcher.Boxes().size(), 1);
        QVERIFY(watcher.Boxes().front().text.contains(QStringLiteral("200000 iteraties")));
        QCOMPARE(FirstDisagreement(), -1);
    }

    void closingDuringCalibration()
    {
        Distribute(Sheet::ToBound);
        ModalWatcher watcher;
        // Run the program's event loop as main does: the calibration starts
        // from it, and closing the window must end it.
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        bool closed = false;
        VolumeSheet atClose;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (m_form->Busy() && !std::exchange(closed, true)) {
                atClose = m_form->Sheet();
                m_form->close();
            }
        });
        bool gaveUp = false;
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, qApp, [&] {
            gaveUp = true;
            QApplication::quit();
        });
        QTimer::singleShot(0, Button("BitBtn4"), &QPushButton::click);
        probe.start();
        fallback.start(60000);
        QApplication::exec();
        probe.stop();
        fallback.stop();

        QVERIFY2(!gaveUp, "the event loop did not end after the window closed");
        QVERIFY(closed);
        for (int c = 0; c < kCellCount; ++c)
            QVERIFY2(m_form->Sheet().Text(cellAt(c)) == atClose.Text(cellAt(c)),
                     "the calibration ran on after the close");
        QVERIFY(!m_form->isVisible());
        QCOMPARE(lastClosed.size(), 1);
        QVERIFY(!m_form->Busy());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(watcher.Boxes().isEmpty());
    }
};

QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
