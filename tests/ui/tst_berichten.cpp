// The message boxes and the error report: captions, icons, buttons, texts
// and the full-stop rule.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>

#include "Berichten.h"
#include "ModalWatcher.h"
#include "stromarix/volume_sheet.h"

using namespace stromarix;
using namespace stromarix::ui;

// Opens each box through the program's own blocking call while a ModalWatcher notes its contents
// and clicks OK, so the call returns without a user. Qt Test runs the slots in the order they are
// declared, and they share process-wide state: the application title set in initTestCase() and the
// icon theme. A slot that changes either puts it back before it checks its results, since a failed
// check returns from the slot at once.
class TestBerichten final : public QObject {
    Q_OBJECT

    // The icons of the three kinds of box, as a box shows them.
    static QList<QImage> BoxIcons()
    {
        // Takes the pixmaps from boxes that are built but never shown, so taking them does not
        // itself count as a first box.
        QList<QImage> icons;
        for (const QMessageBox::Icon icon :
             {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical})
            icons.append(QMessageBox(icon, {}, {}).iconPixmap().toImage());
        return icons;
    }
    // Before any box was shown.
    QList<QImage> m_iconsBefore;

private slots:
    void initTestCase()
    {
        SetApplicationTitle(QStringLiteral("Stromarix"));
        // Has to come before any slot that shows a box: iconsLookAsBeforeTheFirstBox() compares
        // against this list.
        m_iconsBefore = BoxIcons();
    }

    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString conversion = QStringLiteral("'a' is not a valid integer value");
        QTest::newRow("letter") << conversion << conversion + ".";
        QTest::newRow("digit") << "Pass 12"
                               << "Pass 12.";
        // The last character decides: one that sorts after "." gets a full stop. "/" is 47 and ":"
        // is 58, both above the 46 of ".", so even "Fout:" becomes "Fout:.".
        QTest::newRow("slash") << "a/b/"
                               << "a/b/.";
        QTest::newRow("colon") << "Fout:"
                               << "Fout:.";
        // The boundary itself: a text that ends in "." does not get a second one.
        QTest::newRow("full stop") << "Klaar."
                                   << "Klaar.";
        // From here to the comma and minus rows the last characters sort before ".", for example
        // "!" at 33 and "-" at 45, so the text stays as it is.
        QTest::newRow("exclamation") << "Let op!"
                                     << "Let op!";
        QTest::newRow("closing bracket") << "(400 versus 390)"
                                         << "(400 versus 390)";
        QTest::newRow("quote") << "'12 '"
                               << "'12 '";
        QTest::newRow("double quote") << "\"x\""
                                      << "\"x\"";
        QTest::newRow("blank") << "einde "
                               << "einde ";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("minus") << "5 -"
                               << "5 -";
        // With no last character to judge, the text must stay empty rather than become a lone full
        // stop.
        QTest::newRow("empty") << ""
                               << "";
        // Sorts after "." in the character set, as every letter does.
        QTest::newRow("non-ASCII letter")
            << QStringLiteral("fout \u00e9") << QStringLiteral("fout \u00e9.");
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorReportText(message), shown);
    }

    void boxes_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("shown");
        // Ends in a digit yet is expected unchanged: the full-stop rule belongs to the error
        // report, not to this box. The "ab" row shows the same for warnings.
        QTest::newRow("information")
            << 0 << "Build: 17.10.2002"
            << "Informatie" << int(QMessageBox::Information) << "Build: 17.10.2002";
        const QString balance = QStringLiteral(
            "De totale som van ingaande intensiteiten is niet gelijk aan de totale som van "
            "uitgaande intensiteiten! (400 versus 390)");
        QTest::newRow("warning") << 1 << balance << "Attentie" << int(QMessageBox::Warning)
                                 << balance;
        QTest::newRow("error report")
            << 2 << "Floating point division by zero"
            << "Stromarix" << int(QMessageBox::Critical) << "Floating point division by zero.";
        // The boxes take a zero-terminated copy of the text.
        QTest::newRow("warning cut at NUL") << 1 << QString::fromLatin1("ab\0cd", 5) << "Attentie"
                                            << int(QMessageBox::Warning) << "ab";
    }
    void boxes()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QString, shown);

        // Must exist before the box opens: the Show call blocks in the box's own event loop, and
        // the watcher's timer fires from there.
        ModalWatcher watcher;
        std::optional<int> answer; // the error report gives nothing back
        switch (which) {
        case 0:
            answer = ShowInformation(text);
            break;
        case 1:
            answer = ShowWarning(text);
            break;
        default:
            ShowErrorReport(text);
            break;
        }
        if (answer)
            QCOMPARE(*answer, int(QMessageBox::Ok));
        // Guards front() below against an empty list, and also fails if one call opened two boxes.
        QCOMPARE(watcher.Boxes().size(), 1);
        const SeenBox& box = watcher.Boxes().front();
        QCOMPARE(box.caption, caption);
        QCOMPARE(box.text, shown);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // A theme with any of the icons the program would take from it is kept;
    // only one with none of them is left out.
    void iconThemeIsKeptWhereItHasAnyOfOurIcons_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("none");
        QTest::newRow("none of ours") << "document-open" << true;
        QTest::newRow("the error box's") << "dialog-error" << false;
        QTest::newRow("the fields' menu's") << "edit-copy" << false;
    }
    void iconThemeIsKeptWhereItHasAnyOfOurIcons()
    {
        QFETCH(QString, icon);
        QFETCH(bool, none);
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        const QDir theme(themes.filePath(QStringLiteral("partial")));
        QVERIFY(theme.mkpath(QStringLiteral("16x16/actions")));
        QFile index(theme.filePath(QStringLiteral("index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Qt looks only in the directories this index lists, so the picture saved below is found
        // by its file name in 16x16/actions, whatever kind of icon it is.
        index.write("[Icon Theme]\nName=partial\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        // Writes the buffered index to disk before Qt reads the theme.
        index.close();
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(theme.filePath(QStringLiteral("16x16/actions/%1.png").arg(icon))));

        const QStringList paths = QIcon::themeSearchPaths();
        const QString name = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("partial"));
        // Both answers are taken while the test theme is active and checked only after the old
        // theme and paths are back.
        const bool found = QIcon::hasThemeIcon(icon);
        const bool noneOfOurs = IconThemeHasNoneOfOurs();
        QIcon::setThemeName(name);
        QIcon::setThemeSearchPaths(paths);
        // Shows that Qt really read the test theme; without this, the "none of ours" row could
        // pass on a theme that was never loaded.
        QVERIFY(found);
        QCOMPARE(noneOfOurs, none);
    }

    // Whatever the boxes shown so far did to the icon theme, a box shows the
    // icon it showed before the first of them.
    void iconsLookAsBeforeTheFirstBox()
    {
        ModalWatcher watcher;
        // Shows a box here too, so the slot still means something when it is run alone.
        ShowWarning(QStringLiteral("x"));
        QCOMPARE(watcher.Boxes().size(), 1);
        const QList<QImage> after = BoxIcons();
        QCOMPARE(after, m_iconsBefore);
        // Two lists of null images would compare equal, so at least the first must hold a picture.
        QVERIFY(!after.front().isNull());
    }

    void errorReportTakesTheApplicationTitle()
    {
        // Differs from the title set in initTestCase(), so a caption fixed in the code or kept
        // from an earlier report would fail.
        SetApplicationTitle(QStringLiteral("Anders"));
        ModalWatcher watcher;
        ShowErrorReport(QStringLiteral("x"));
        SetApplicationTitle(QStringLiteral("Stromarix"));
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes().front().caption, QStringLiteral("Anders"));
    }

    void runReportedCatchesEveryError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("conversion") << 0 << "'' is not a valid integer value.";
        QTest::newRow("arithmetic") << 1 << "Invalid floating point operation.";
        QTest::newRow("other std::exception") << 2 << "vector.";
        QTest::newRow("not an exception class") << 3 << "Onbekende fout.";
    }
    void runReportedCatchesEveryError()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ModalWatcher watcher;
        // The lambda throws in every case, so the slot gets past this call only if RunReported()
        // lets nothing out.
        RunReported([kind] {
            switch (kind) {
            case 0:
                throw ConversionError("", Cell::EastIn);
            case 1:
                throw ArithmeticError("Invalid floating point operation");
            case 2:
                throw std::length_error("vector");
            default:
                throw 42;
            }
        });
        QCOMPARE(watcher.Boxes().size(), 1);
        // The expected texts end in a full stop that the thrown messages lack: "vector" is shown
        // as "vector.". The thrown int carries no message, so a fixed text stands in for it.
        QCOMPARE(watcher.Boxes().front().text, shown);
        QCOMPARE(watcher.Boxes().front().icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(TestBerichten)
#include "tst_berichten.moc"
