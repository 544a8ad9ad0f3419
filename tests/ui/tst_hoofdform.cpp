// The crossroads window: start state, the typical use, boxes and errors,
// the keyboard and the ends of a calibration.
#include <QDesktopServices>
#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#include "Berichten.h"
#include "Controls.h"
#include "FormAccess.h"
#include "HoofdUnit.h"
#include "ModalWatcher.h"
#include "OnScreen.h"
#include "UrlCatcher.h"
#include "stromarix/calculation.h"

using namespace stromarix;
using namespace stromarix::ui;

namespace {

// Wine's ntdll exports wine_get_version and Windows' own does not, so finding that name tells the
// two apart. Elsewhere the answer is fixed at false when compiling. boxesBelongToTheMainWindow
// asks this to decide whether a box's position can be checked.
bool RunningUnderWine()
{
#ifdef Q_OS_WIN
    // ntdll is mapped into every Windows process, so looking up its handle is enough.
    // GetModuleHandleW adds no reference, so there is nothing to free afterwards.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // A null handle ends the test before GetProcAddress, which given null would search the
    // program's own module instead.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Entries 400, 300, 200, 100 and exits of 250: balanced after pass 7.
constexpr std::array<Entry, 8> kExample{{{"Edit1", "400"},
                                         {"Edit5", "300"},
                                         {"Edit9", "200"},
                                         {"Edit13", "100"},
                                         {"Edit113", "250"},
                                         {"Edit118", "250"},
                                         {"Edit103", "250"},
                                         {"Edit110", "250"}}};

// What the road surface is at a pixel (in its coordinates): grass where a
// corner's rectangle or circle covers the pixel's centre, road where none
// does, and either or a shade between the two within one and a half pixels
// of a circle's edge: the edge is shaded over a pixel, and a circle on whole
// pixels lies half a pixel off the centre of a box whose sides differ by an
// odd number.
enum class Ground { Road, Grass, Edge };
// Works the expected surface out from the corner table, apart from the painting code, so that
// roadSurface and labelsOnGreen can compare real pixels with it. The coordinates are those of
// Panel2, one unit a pixel.
Ground GroundAt(int x, int y)
{
    // Pixel x spans x to x + 1, so its centre lies half a unit further; distances to a circle are
    // measured from there.
    const QPointF centre(x + 0.5, y + 0.5);
    bool rectangle = false;
    bool circle = false;
    bool edge = false;
    // The flags gather over all corners before anything is decided, so the order of the corner
    // table does not change the answer.
    for (const layout::Corner& c : layout::kCorners) {
        for (const QRect& r : c.shapes)
            rectangle = rectangle || r.contains(x, y);
        // The circle is as wide as the shorter side of its box and sits in the middle. QRectF
        // keeps the half pixels that QRect::center() would round away: a box of 91 by 90 at the
        // origin has its centre at 45.5, 45, where QRect would say 45, 44.
        const qreal d = std::min(c.circle.width(), c.circle.height());
        const QPointF m = QRectF(c.circle).center();
        const qreal r = std::hypot(centre.x() - m.x(), centre.y() - m.y());
        // With a diameter of 90, centres between 43.5 and 46.5 from the middle count as edge;
        // nearer is grass, further is not in this circle.
        edge = edge || std::abs(r - d / 2) < 1.5;
        circle = circle || r < d / 2;
    }
    // The order matters. A rectangle covers its pixels fully, so a circle's edge running through
    // it is still plain grass. Edge must come before circle, because the inner half of the edge
    // band also satisfies the circle's test.
    return rectangle ? Ground::Grass : edge ? Ground::Edge : circle ? Ground::Grass : Ground::Road;
}

// A data function's rows for a layout table: one an entry, named by
// `nameOf`, holding the entry's place in the table.
template <typename Table, typename NameOf> void addRows(const Table& table, NameOf nameOf)
{
    // The column's name and type must match the QFETCH in fetchedEntry, which looks it up by this
    // name. Data functions that need more columns add "row" themselves and do not use this helper.
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < table.size(); ++i)
        QTest::newRow(nameOf(table[i])) << static_cast<int>(i);
}

// The entry of the table that the test function's row holds.
template <typename Table> const auto& fetchedEntry(const Table& table)
{
    // Works only in a test function whose data function made an int column "row". The returned
    // reference is to the table's own entry, so it is good for as long as the table is.
    QFETCH(int, row);
    return table[static_cast<std::size_t>(row)];
}

} // namespace

// Qt Test runs each private slot as a test, with init and cleanup around every data row, so each
// row starts with a new window and may leave texts, focus and size as it likes. FormAccess
// supplies the window and the lookups by control name. A slot ending in _data fills the rows for
// the slot of the same name without it.
class TestHoofdForm final : public QObject, FormAccess {
    Q_OBJECT

private slots:
    // Runs before each row, not once a test function; cleanup follows even when a check in the row
    // failed.
    void init() { OpenForm(); }
    void cleanup() { CloseForm(); }

    void startState()
    {
        // Cell numbers run through the volumes first, kVolumeCellCount of them, and then the
        // differences; this loop takes both.
        for (int c = 0; c < kCellCount; ++c)
            QCOMPARE(WidgetText(c), QStringLiteral("0"));
        QCOMPARE(FirstDisagreement(), -1);
        QCOMPARE(Label("Label21")->text(), QStringLiteral("Iteratie 0"));
        QCOMPARE(Label("Label3")->text(), QStringLiteral("https://www.stromarix.example"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Stromarix"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Stromarix"));
        QCOMPARE(ProgramName(), QStringLiteral("Stromarix"));
        QCOMPARE(QApplication::focusWidget(), Field("Edit1"));
        QCOMPARE(m_form->size(), layout::kClient);
        // Equal minimum and maximum sizes fix the window's size, which goes with the missing
        // maximise button below.
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
        // A default or auto-default button can react to Enter while another control has the focus.
        // Both are off, and enterInAFieldPressesNothing checks what the user sees of that.
        for (const char* b : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"}) {
            QVERIFY(Button(b)->isEnabled());
            QVERIFY(!Button(b)->isDefault());
            QVERIFY(!Button(b)->autoDefault());
        }
    }

    void window()
    {
        // The road surface lies in the outer panel, which lies in the window.
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(layout::kSilver));
        QWidget* outer = m_form->findChild<QWidget*>(QStringLiteral("Panel1"));
        QWidget* road = m_form->findChild<QWidget*>(QStringLiteral("Panel2"));
        // The pointers are checked first, because the comparisons below follow them; a failed
        // QVERIFY leaves the function.
        QVERIFY(outer && road);
        QCOMPARE(outer->parentWidget(), m_form.get());
        QCOMPARE(outer->geometry(), layout::kOuterPanel);
        QCOMPARE(road->parentWidget(), outer);
        QCOMPARE(road->geometry(), layout::kRoad);
    }

    void fields_data()
    {
        // Written out instead of calling addRows, as a row holds two values here. They must be
        // streamed in the order in which the columns are added.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("accessibleName");
        // The names a screen reader gives, in the order of the field table.
        const std::array<const char*, kVolumeCellCount> accessible{
            "Oost in",  "Oost rechtsaf",  "Oost rechtdoor",  "Oost linksaf",  "Oost uit",
            "Zuid in",  "Zuid rechtsaf",  "Zuid rechtdoor",  "Zuid linksaf",  "Zuid uit",
            "West in",  "West rechtsaf",  "West rechtdoor",  "West linksaf",  "West uit",
            "Noord in", "Noord rechtsaf", "Noord rechtdoor", "Noord linksaf", "Noord uit"};
        // Names and fields are paired by place: entry 5 of the table gets "Zuid in". Whoever
        // reorders the field table must reorder the names above with it.
        for (std::size_t i = 0; i < layout::kFields.size(); ++i)
            QTest::newRow(layout::kFields[i].name)
                << static_cast<int>(i) << QString::fromUtf8(accessible[i]);
    }
    void fields()
    {
        QFETCH(QString, accessibleName);
        const layout::Field& f = fetchedEntry(layout::kFields);
        QLineEdit* edit = Field(f.name);
        QCOMPARE(edit->parentWidget(), m_form->findChild<QWidget*>(QStringLiteral("Panel2")));
        QCOMPARE(edit->geometry(), QRect(f.topLeft, layout::kFieldSize));
        QCOMPARE(edit->accessibleName(), accessibleName);
        const QColor base = edit->palette().color(QPalette::Base);
        // A field that is not white takes the system's button colour, read from the application
        // palette so that the check holds under any theme.
        QCOMPARE(base, f.white ? QColor(layout::kWhite)
                               : QApplication::palette().color(QPalette::Button));

        // What the user types reaches its cell at once, and no other cell.
        Type(f.name, QStringLiteral("7x"));
        // "7x" is no number, so this also shows that the sheet keeps the text as typed, unchecked,
        // until an action reads it. All other volume cells must still hold "0".
        for (int c = 0; c < kVolumeCellCount; ++c)
            QCOMPARE(QString::fromStdString(m_form->Sheet().Text(cellAt(c))),
                     cellAt(c) == f.cell ? QStringLiteral("7x") : QStringLiteral("0"));
    }

    void labels_data()
    {
        addRows(layout::kLabels, [](const layout::Label& l) { return l.name; });
    }
    void labels()
    {
        const layout::Label& l = fetchedEntry(layout::kLabels);
        TLabel* label = Label(l.name);
        QCOMPARE(label->parentWidget(), m_form->findChild<QWidget*>(QStringLiteral("Panel2")));
        QCOMPARE(label->pos(), l.topLeft);
        // A table entry without a text is a difference label, which starts at "0".
        QCOMPARE(label->text(), l.text ? QString::fromUtf8(l.text) : QStringLiteral("0"));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(l.colour));
        QCOMPARE(label->font().pixelSize(), l.pixels);
        QCOMPARE(label->font().underline(), l.underlined);
    }

    void differenceLabels_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("accessibleName");
        const std::array<const char*, 8> accessible{
            "Verschil oost in", "Verschil oost uit", "Verschil zuid in",  "Verschil zuid uit",
            "Verschil west in", "Verschil west uit", "Verschil noord in", "Verschil noord uit"};
        // The row holds the label's place in the whole table, not its place among the differences,
        // because fetchedEntry indexes kLabels. Row numbers therefore skip the labels with a fixed
        // text.
        for (std::size_t i = 0; i < layout::kLabels.size(); ++i) {
            const layout::Label& l = layout::kLabels[i];
            // Difference cells follow the volume cells, so taking off kVolumeCellCount gives the
            // place in the names: with 20 volumes, cell 21 gets name 1, "Verschil oost uit". Here
            // the names follow the cells, not the label table.
            if (!l.text)
                QTest::newRow(l.name)
                    << static_cast<int>(i)
                    << QString::fromUtf8(
                           accessible[static_cast<std::size_t>(index(l.cell) - kVolumeCellCount)]);
        }
    }
    void differenceLabels()
    {
        QFETCH(QString, accessibleName);
        const layout::Label& l = fetchedEntry(layout::kLabels);
        TLabel* label = Label(l.name);
        QCOMPARE(label->accessibleName(), accessibleName);
        // A right-aligned label grows to the left, the others to the right.
        const QRect before = label->geometry();
        // The smallest 32-bit integer has eleven characters, as long as a whole number of that
        // size can get. SetCaption resizes the label along with changing its text.
        label->SetCaption(QStringLiteral("-2147483648"));
        const QRect after = label->geometry();
        QVERIFY(after.width() > before.width());
        // The side that must stay put is the one by which the number is lined up with its
        // surroundings.
        if (l.rightAligned)
            QCOMPARE(after.right(), before.right());
        else
            QCOMPARE(after.left(), before.left());
        QVERIFY(label->parentWidget()->rect().contains(after));
        QVERIFY(after.width() >= label->fontMetrics().horizontalAdvance(label->text()));
        // The window shows its cell there.
        QCOMPARE(kWidgetOfCell[static_cast<std::size_t>(index(l.cell))], l.name);
    }

    void arrows_data()
    {
        addRows(layout::kArrows, [](const layout::Arrow& a) { return a.beside; });
    }
    // An arrow picture is found by its position instead of by name. Each row accounts for one
    // arrow, and the total at the end rules out pictures that no table entry asks for.
    void arrows()
    {
        const layout::Arrow& a = fetchedEntry(layout::kArrows);
        QList<TArrowImage*> there;
        for (TArrowImage* image : m_form->findChildren<TArrowImage*>())
            if (image->pos() == a.topLeft)
                there.append(image);
        // Must stand before the calls to front(), which an empty list does not allow. It also
        // catches two pictures on the same spot.
        QCOMPARE(there.size(), 1);
        QCOMPARE(there.front()->size(), QSize(16, 16));
        QCOMPARE(there.front()->Arrow(), a.direction);
        QCOMPARE(there.front()->parentWidget(), Field(a.beside)->parentWidget());
        QCOMPARE(m_form->findChildren<TArrowImage*>().size(), qsizetype(layout::kArrows.size()));
    }

    void buttons_data()
    {
        addRows(layout::kButtons, [](const layout::Button& b) { return b.name; });
    }
    void buttons()
    {
        const layout::Button& b = fetchedEntry(layout::kButtons);
        QPushButton* button = Button(b.name);
        QCOMPARE(button->parentWidget(), m_form.get());
        QCOMPARE(button->geometry(), QRect(b.topLeft, layout::kButtonSize));
        QCOMPARE(button->text(), QString::fromUtf8(b.caption));
        // A null icon would mean that the button's picture could not be loaded.
        QVERIFY(!button->icon().isNull());
    }

    void roadSurface()
    {
        // The surface alone, without the controls on it.
        QWidget* road = m_form->findChild<QWidget*>(QStringLiteral("Panel2"));
        // RGB32 holds each pixel as ff, red, green, blue, the layout of QRgb, so the pixels can be
        // compared directly with the layout's colours.
        QImage image(road->size(), QImage::Format_RGB32);
        // Black is none of the colours that any ground accepts, so a pixel the surface leaves
        // unpainted shows up as wrong.
        image.fill(Qt::black);
        road->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QCOMPARE(image.size(), layout::kRoad.size());
        QStringList wrong;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb seen = image.pixel(x, y);
                bool right = false;
                switch (GroundAt(x, y)) {
                case Ground::Grass:
                    right = seen == layout::kGreen;
                    break;
                case Ground::Road:
                    right = seen == layout::kRoadGrey;
                    break;
                case Ground::Edge:
                    // Road is 128, 128, 128 and grass 0, 128, 0. Any mix of the two keeps green at
                    // 128 and red equal to blue; half and half gives 64, 128, 64. Both pure
                    // colours pass as well.
                    right = qGreen(seen) == 128 && qRed(seen) == qBlue(seen);
                    break;
                }
                // Ten pixels are enough to see where it went wrong; a surface that is off
                // altogether would otherwise fill the report with thousands. The mask drops the
                // opaque alpha, so that green is reported as 008000.
                if (!right && wrong.size() < 10)
                    wrong.append(QStringLiteral("%1,%2 %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(seen & 0xffffffu, 6, 16, QLatin1Char('0')));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    void labelsOnGreen()
    {
        // The pass counter and the web address are white on the green of
        // the corners they stand on; where a text runs past its corner, the
        // road stays road around it (white on grey, shades of grey between).
        Label("Label21")->SetCaption(QStringLiteral("Iteratie 1000000"));
        QStringList wrong;
        for (const layout::Label& l : layout::kLabels) {
            // Labels that do not stand on a corner are covered by other tests.
            if (!l.onGreen)
                continue;
            TLabel* label = Label(l.name);
            // The picture has to hold what lies behind the letters as well as the letters, as the
            // checks below judge both.
            const QImage shown = OnScreen(label).convertToFormat(QImage::Format_RGB32);
            int grass = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb seen = shown.pixel(x, y);
                    // The picture starts at the label's own corner, while GroundAt wants road
                    // coordinates; adding the label's position turns one into the other.
                    const QPoint at = label->pos() + QPoint(x, y);
                    const Ground ground = GroundAt(at.x(), at.y());
                    // White over green shades to (c, 255 - (127 - ...)): red
                    // and blue alike, green at least 128; over grey all alike.
                    const bool onGrass = qRed(seen) == qBlue(seen) && qGreen(seen) >= 128 &&
                                         (qGreen(seen) > qRed(seen) || seen == layout::kWhite);
                    // Half-covered white gives about 192, 192, 192 over the road and 128, 192, 128
                    // over grass, so green standing out tells them apart. Pure white fits either
                    // ground, hence its exception in the grass test. Pixels on a circle's edge may
                    // be any mix and are not judged.
                    const bool onRoad = qRed(seen) == qGreen(seen) && qGreen(seen) == qBlue(seen);
                    grass += seen == layout::kGreen ? 1 : 0;
                    if ((ground == Ground::Grass && !onGrass) ||
                        (ground == Ground::Road && !onRoad))
                        wrong.append(QStringLiteral("%1 at %2,%3: %4")
                                         .arg(QLatin1String(l.name))
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(seen & 0xffffffu, 6, 16, QLatin1Char('0')));
                }
            }
            // A label painted solid white would pass each pixel test, since white is allowed on
            // grass. At least one pixel of bare green shows that the corner is seen through it.
            QVERIFY2(grass > 0, l.name);
        }
        wrong = wrong.mid(0, 10);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    void fieldsAndLabelsDrawTheirText()
    {
        // What the window shows, not only what it holds: each field and
        // difference label looks different with its "0" than without, in
        // whatever font the system gave the window.
        QStringList blank;
        for (int c = 0; c < kCellCount; ++c) {
            // The table goes from cell number to control name; the first kVolumeCellCount names
            // are fields and the rest are labels, which is why the type of control is chosen by
            // number.
            const char* name = kWidgetOfCell[static_cast<std::size_t>(c)];
            QWidget* widget = c < kVolumeCellCount ? static_cast<QWidget*>(Field(name))
                                                   : static_cast<QWidget*>(Label(name));
            const QImage shown = widget->grab().toImage();
            // The label's text is emptied with setText because SetCaption would resize it too, and
            // two pictures of different sizes are unequal even when neither shows a text.
            if (c < kVolumeCellCount)
                Field(name)->setText(QString());
            else
                Label(name)->setText(QString());
            const QImage empty = widget->grab().toImage();
            // Equal pictures mean that the "0" left no mark. The names are collected, so one run
            // reports all the controls concerned.
            if (shown == empty)
                blank.append(QLatin1String(name));
        }
        QCOMPARE(blank, QStringList());
    }

    void fieldsShowTheirStart()
    {
        // Totals whose movements are longer than a field is wide.
        ModalWatcher watcher;
        // Four entries and four exits of 180000000 each add up to the same 720000000, so no
        // balance warning comes. Each entry is shared equally by three exits, which makes every
        // movement 60000000, eight digits.
        for (const char* name : {"Edit1", "Edit5", "Edit9", "Edit13"})
            Type(name, QStringLiteral("180000000"));
        for (const char* name : {"Edit113", "Edit118", "Edit103", "Edit110"})
            Type(name, QStringLiteral("180000000"));
        QLineEdit* typedIn = Field("Edit110");
        QCOMPARE(typedIn->cursorPosition(), 9); // still typing: the caret at the end
        Button("BitBtn3")->click();
        QVERIFY(watcher.Boxes().isEmpty());
        QVERIFY(!typedIn->hasFocus());
        // Totals and movements alike have at least eight digits, so the same demands can be made
        // of every field.
        for (QLineEdit* field : m_form->findChildren<QLineEdit*>()) {
            QVERIFY2(field->text().size() >= 8, qPrintable(field->objectName()));
            // Guards the test itself: if the text fitted, its start would show wherever the caret
            // stood. The 4 pixels allow for the space that the field's edge takes.
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) > field->width() - 4,
                     qPrintable(field->objectName()));
            // Written by the program or left by the user: the start shows.
            QVERIFY2(field->cursorPosition() == 0 && !field->hasSelectedText(),
                     qPrintable(field->objectName()));
        }

        // Also when the program writes the field that has the focus.
        QLineEdit* focused = Field("Edit2");
        // Taking the focus selects the old number, so the eight typed digits replace it and the
        // caret ends at 8. The distribution then writes 60000000 over them.
        focused->setFocus();
        QTest::keyClicks(focused, QStringLiteral("12345678"));
        QCOMPARE(focused->cursorPosition(), 8);
        Button("BitBtn3")->click();
        QCOMPARE(focused->text(), QStringLiteral("60000000"));
        QCOMPARE(focused->cursorPosition(), 0);
    }

    void focusSelectsTheText_data()
    {
        // The number is the case in the switch of the test function; the row names say what each
        // one stands for.
        QTest::addColumn<int>("how");
        QTest::newRow("start-up") << 0;
        QTest::newRow("Tab") << 1;
        QTest::newRow("Shift+Tab") << 2;
        QTest::newRow("click") << 3;
        QTest::newRow("program") << 4;
        QTest::newRow("back from another window") << 5;
    }
    void focusSelectsTheText()
    {
        QFETCH(int, how);
        // Texts of their own, so a selection shows which field it is in; at
        // start-up every field holds its "0".
        if (how != 0) {
            // The text is "10" and the digits of the field's name: Edit1 gets 101 and Edit110 gets
            // 10110, so no two fields hold the same.
            for (QLineEdit* field : m_form->findChildren<QLineEdit*>())
                field->setText(QStringLiteral("10") + field->objectName().mid(4));
        }
        QLineEdit* target = Field("Edit1");
        switch (how) {
        case 0: // the window opened with the focus in Edit1
            break;
        case 1:
            // The key goes to the field that has the focus since the window opened; the one
            // expected next is Edit2.
            QTest::keyClick(Field("Edit1"), Qt::Key_Tab);
            target = Field("Edit2");
            break;
        case 2:
            // Back past the four buttons.
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            target = Field("Edit110");
            break;
        case 3:
            target = Field("Edit7");
            // A press and release on one spot, without a drag, selects the whole number;
            // clickAndDragSelectsPart covers the other case.
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(12, 10));
            break;
        case 4:
            target = Field("Edit9");
            target->setFocus();
            break;
        case 5: {
            // Another window took the focus and gave it back: the field the
            // user left keeps its caret.
            target = Field("Edit1");
            // Placing the caret also drops the selection made at start-up, so a selection found
            // afterwards could only come from the window's return.
            target->setCursorPosition(1);
            QWidget other;
            other.show();
            other.activateWindow();
            // Activation goes through the window system and takes effect later, so the test has to
            // wait for it, here and when the form comes back.
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QVERIFY(!target->hasFocus());
            other.close();
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
            break;
        }
        }
        QCOMPARE(QApplication::focusWidget(), target);
        // The one way of getting the focus that must not select anything. The remaining checks are
        // about a full selection, so this case ends here.
        if (how == 5) {
            QCOMPARE(target->cursorPosition(), 1);
            QVERIFY(!target->hasSelectedText());
            return;
        }
        QCOMPARE(target->selectedText(), target->text());
        // Typing replaces the whole number.
        QTest::keyClicks(target, QStringLiteral("-5"));
        QCOMPARE(target->text(), QStringLiteral("-5"));
        // The reverse of the usual lookup: the place of the field's name in kWidgetOfCell is its
        // cell number. The target is one of the fields, so the name is in the table.
        const Cell cell = cellAt(static_cast<int>(
            std::find(kWidgetOfCell.begin(), kWidgetOfCell.end(), target->objectName()) -
            kWidgetOfCell.begin()));
        QCOMPARE(m_form->Sheet().Text(cell), std::string("-5"));
    }

    void clickAndDragSelectsPart()
    {
        // A click that drags makes its own selection, which stays.
        QLineEdit* field = Field("Edit5");
        // Six digits are wider than the 12 pixels dragged over below, so that part of the number
        // stays outside the selection.
        field->setText(QStringLiteral("123456"));
        const int y = field->height() / 2;
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(4, y));
        // A move during a drag reports no button of its own but the left one as held down; the
        // held button is what makes a line edit extend its selection.
        QMouseEvent drag(QEvent::MouseMove, QPointF(16, y), field->mapToGlobal(QPointF(16, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drag);
        QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(16, y));
        QVERIFY(field->hasFocus());
        QVERIFY(field->hasSelectedText());
        // A full selection here would mean that the click's select-all had overridden the drag.
        QVERIFY(field->selectedText().size() < field->text().size());
        // The drag starts 4 pixels from the left edge, before the first digit's middle, so the
        // selection has to begin with the text's first character.
        QVERIFY(field->text().startsWith(field->selectedText()));
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Four buttons with three keys each make twelve rows. Each row has its own window, so a
        // button that closes it does not disturb the next.
        for (const char* b : {"BitBtn3", "BitBtn4", "BitBtn2", "BitBtn1"}) {
            QTest::addRow("%s Return", b) << QString::fromLatin1(b) << int(Qt::Key_Return);
            QTest::addRow("%s Enter", b) << QString::fromLatin1(b) << int(Qt::Key_Enter);
            QTest::addRow("%s Space", b) << QString::fromLatin1(b) << int(Qt::Key_Space);
        }
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        ModalWatcher watcher; // Toedelen and Kalibreren on zeros report an error
        QPushButton* pressed = Button(qPrintable(button));
        const QList<QPushButton*> buttons = m_form->findChildren<QPushButton*>();
        // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them. Spy
        // i watches button i of the list above, and the check at the end relies on that.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QPushButton* b : buttons)
            spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        pressed->setFocus();
        // The Enter key of the number pad arrives with the keypad modifier, as on a real keyboard;
        // Return and Space come without.
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(pressed, Qt::Key(key), modifiers);
        // One click for the focused button and none for the others: a key that pressed twice, or
        // pressed a default button instead, would be caught.
        for (qsizetype i = 0; i < buttons.size(); ++i)
            QCOMPARE(spies[static_cast<std::size_t>(i)]->size(), buttons[i] == pressed ? 1 : 0);
    }

    void enterInAFieldPressesNothing()
    {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QPushButton* b : m_form->findChildren<QPushButton*>())
            spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        // Both Enter keys are tried, as Qt gives them different key codes.
        QTest::keyClick(Field("Edit1"), Qt::Key_Return);
        QTest::keyClick(Field("Edit1"), Qt::Key_Enter, Qt::KeypadModifier);
        for (const auto& spy : spies)
            QCOMPARE(spy->size(), 0);
        // Enter must not close the window either, which need not go through a button.
        QVERIFY(m_form->isVisible());
    }

    void boxesBelongToTheMainWindow()
    {
        // An error report right after the balance warning: the main window
        // is not yet active again when the report opens.
        ModalWatcher watcher;
        // The entries add up to 50 and the exits to 100 - 100 = 0. The totals differ, so the
        // warning comes first; then 50 is divided by a sum of zero. The entry must not be 0, as 0
        // divided by 0 is reported with another text.
        const std::array<Entry, 8> totals{{{"Edit1", "0"},
                                           {"Edit5", "0"},
                                           {"Edit9", "50"},
                                           {"Edit13", "0"},
                                           {"Edit113", "100"},
                                           {"Edit118", "-100"},
                                           {"Edit103", "0"},
                                           {"Edit110", "0"}}};
        TypeAll(totals);
        // What is noted of each box while it is open; by the time click() returns, the boxes are
        // gone.
        struct Seen {
            QWidget* parent = nullptr;
            bool icon = false;
            QPoint centreOffset;
        };
        QList<Seen> seen;
        // QVERIFY in a lambda leaves only the lambda. A box that was not exposed in time adds
        // nothing to the list, and the count of two further down then fails the test.
        const auto look = [&](QWidget* modal) {
            QVERIFY(QTest::qWaitForWindowExposed(modal));
            // Icons have no comparison of their own; equal cache keys mean the same icon.
            // Positions are compared by the outer frames, title bar included.
            seen.append({modal->parentWidget(),
                         modal->windowIcon().cacheKey() == m_form->windowIcon().cacheKey(),
                         modal->frameGeometry().center() - m_form->frameGeometry().center()});
        };
        // One handler for each expected box, both set before the click, because click() does not
        // return until the boxes have been dealt with.
        watcher.Expect(look);
        watcher.Expect(look);
        Button("BitBtn3")->click();
        QCOMPARE(watcher.Boxes().size(), 2);
        QCOMPARE(watcher.Boxes().at(0).caption, QStringLiteral("Attentie"));
        QCOMPARE(watcher.Boxes().at(1).text, QStringLiteral("Floating point division by zero."));
        QCOMPARE(seen.size(), 2);
        for (const Seen& box : seen) {
            QCOMPARE(box.parent, m_form.get());
            QVERIFY(box.icon);
            // Wine tells Qt a box's frame only once it is shown, after Qt has
            // centred it by an estimate; Windows itself knows it before.
            if (RunningUnderWine())
                continue;
            // The horizontal and vertical distances are added: 2 and -2 pass, 3 and 2 do not. Some
            // play is needed, as halving odd sizes rounds.
            QVERIFY2(
                box.centreOffset.manhattanLength() <= 4,
                qPrintable(
                    QStringLiteral("%1, %2").arg(box.centreOffset.x()).arg(box.centreOffset.y())));
        }
        // The window system hands the activation back after the last box closes, so the check is
        // repeated for a while instead of made once.
        QTRY_COMPARE(QApplication::activeWindow(), m_form.get());
    }

    void cornersOnWholePixels_data()
    {
        QTest::addColumn<int>("ratio");
        QTest::newRow("100 %") << 1;
        QTest::newRow("200 %") << 2;
    }
    void cornersOnWholePixels()
    {
        QFETCH(int, ratio);
        QWidget* road = m_form->findChild<QWidget*>(QStringLiteral("Panel2"));
        // At 200 % the picture has twice the pixels each way, and with its ratio set the surface
        // still paints in its own units. A boundary on a whole unit then falls between two pixels
        // at either ratio.
        QImage image(road->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        // The surface alone, without the fields and labels on it.
        road->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QRgb grey = qRgb(128, 128, 128);
        const QRgb green = qRgb(0, 128, 0);
        const int height = image.height();

        // The north-west circle ends where its rectangle ends (y = 88): the
        // row below is road, the row above grass, with no half-covered seam.
        for (int x = 0; x < 131 * ratio; ++x) {
            // At 100 % row 88 must be road and row 87 grass; at 200 % these are rows 176 and 175.
            // The comparison is exact, so a blend in either row fails.
            QVERIFY2(image.pixel(x, 88 * ratio) == grey, qPrintable(QString::number(x)));
            if (x < 91 * ratio)
                QVERIFY2(image.pixel(x, 88 * ratio - 1) == green, qPrintable(QString::number(x)));
        }
        // The south-west corner is the north-west one upside down, to the
        // pixel (give or take the edge's shading), but for the bottom row of
        // the north-west square, which is one pixel taller than its twin.
        for (int y = 0; y < 150 * ratio; ++y) {
            // The whole-number division skips every picture row that belongs to row 45 of the
            // surface: one row at 100 %, rows 90 and 91 at 200 %.
            if (y / ratio == 45)
                continue;
            for (int x = 0; x < 233 * ratio; ++x) {
                const QColor north = image.pixelColor(x, y);
                // Row 0 is compared with the last row, row 1 with the one before it, and so on.
                const QColor south = image.pixelColor(x, height - 1 - y);
                // Blue is left out because it equals red in road, grass and every mix of them.
                if (qAbs(north.green() - south.green()) > 8 || qAbs(north.red() - south.red()) > 8)
                    QFAIL(qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        }
    }

    void labelsPlacedAlikeWhenChangedBeforeShowing()
    {
        // Labels measure themselves when first shown; one whose text changed
        // before that must still stand where it would have stood otherwise.
        const QString wide = QStringLiteral("-2147483648");
        // A second window beside the one that init opened. Its labels get the long text before it
        // is shown, those of the first window after, and the two must end up alike.
        THoofdForm early;
        for (TLabel* label : early.findChildren<TLabel*>())
            label->SetCaption(wide);
        early.show();
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        for (TLabel* label : m_form->findChildren<TLabel*>()) {
            label->SetCaption(wide);
            // Labels are matched by object name, so the order in which the two windows list them
            // does not matter.
            const TLabel* twin = early.findChild<TLabel*>(label->objectName());
            QVERIFY(twin);
            QCOMPARE(twin->geometry(), label->geometry());
        }
    }

    void differenceLabelsShowWhole()
    {
        // The longest differences reach over the fields beside them. Each
        // label is drawn above them: on the screen, every pixel that its text
        // colours fully yellow when the label is drawn alone on the road is
        // yellow, and no other; and where it covers a field, what is road
        // around its text when drawn alone is road there too, not the
        // field's white or grey, on which yellow is hard to read.
        for (const layout::Label& l : layout::kLabels)
            if (!l.text)
                Label(l.name)->SetCaption(QStringLiteral("-2147483648"));
        const QRgb yellow = layout::kYellow;
        QStringList cut;
        int overFields = 0;
        for (const layout::Label& l : layout::kLabels) {
            if (l.text)
                continue;
            TLabel* label = Label(l.name);
            // The parts of the label that lie over a field, in the label's own coordinates. Fields
            // and labels have the same parent, so their rectangles can be intersected directly and
            // then moved by the label's position.
            QRegion fields;
            for (QLineEdit* field : m_form->findChildren<QLineEdit*>())
                fields +=
                    field->geometry().intersected(label->geometry()).translated(-label->pos());
            overFields += fields.isEmpty() ? 0 : 1;
            // The reference picture: plain road with the label's letters on it. Rendering without
            // the background flag leaves the grey in place wherever no letter is drawn.
            QImage alone(label->size(), QImage::Format_RGB32);
            alone.fill(layout::kRoadGrey);
            label->render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
            const QImage shown = OnScreen(label).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), alone.size());
            int textPixels = 0;
            int wrong = 0;
            for (int y = 0; y < alone.height(); ++y) {
                for (int x = 0; x < alone.width(); ++x) {
                    const QRgb drawn = alone.pixel(x, y);
                    // Shaded pixels at a letter's rim are neither text nor road. Their exact
                    // colour depends on what lies behind, so on the screen they are only asked not
                    // to be fully yellow.
                    const bool text = drawn == yellow;
                    textPixels += text ? 1 : 0;
                    const bool road = drawn == layout::kRoadGrey && fields.contains(QPoint(x, y));
                    // Two ways to be wrong: yellow in one picture but not in the other, or a field
                    // showing through where the label drawn alone leaves bare road.
                    if (text != (shown.pixel(x, y) == yellow) ||
                        (road && shown.pixel(x, y) != drawn))
                        ++wrong;
                }
            }
            // Without this, a label that draws nothing at all would match perfectly.
            QVERIFY2(textPixels > 20, l.name);
            if (wrong > 0)
                cut.append(QStringLiteral("%1: %2 pixels").arg(l.name).arg(wrong));
        }
        QVERIFY(overFields >= 4); // the case this is about
        QCOMPARE(cut, QStringList());
    }

    void toolTipsForCutText_data()
    {
        // Several settings may be needed for a row, for instance a field's number and the
        // difference that covers it, so each is written as name and text with an equals sign
        // between.
        QTest::addColumn<QStringList>("texts"); // control=text, in order
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("toolTip"); // empty: none
        QTest::newRow("five digits fit") << QStringList{"Edit1=12345"} << "Edit1"
                                         << "";
        QTest::newRow("a daily total does not") << QStringList{"Edit1=1234567"} << "Edit1"
                                                << "1234567";
        QTest::newRow("a negative movement does not") << QStringList{"Edit16=-123456"} << "Edit16"
                                                      << "-123456";
        // Five digits reach under the difference whatever the font's width.
        QTest::newRow("a field's number under a difference")
            << QStringList{"Edit16=12345", "Label9=-2147483648"} << "Edit16"
            << "12345";
        // The difference covers part of the field, but the short number at its left stays in view,
        // so covering a field does not by itself call for a tooltip.
        QTest::newRow("a field's right end under a difference")
            << QStringList{"Edit2=12", "Label14=-1234567"} << "Edit2"
            << "";
        QTest::newRow("a difference above the fields")
            << QStringList{"Label9=-2147483648"} << "Label9"
            << "";
        QTest::newRow("a short difference") << QStringList{} << "Label9"
                                            << "";
    }
    void toolTipsForCutText()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, control);
        QFETCH(QString, toolTip);
        for (const QString& t : texts) {
            const QStringList parts = t.split(QLatin1Char('='));
            if (parts[0].startsWith(QLatin1String("Edit")))
                Field(qPrintable(parts[0]))->setText(parts[1]);
            else
                Label(qPrintable(parts[0]))->SetCaption(parts[1]);
        }
        // Qt hides a tooltip with a short delay, so one from the row before may still be up and
        // would be taken for this row's answer.
        QTRY_VERIFY(!QToolTip::isVisible()); // an earlier one has gone
        auto* widget = m_form->findChild<QWidget*>(control);
        QVERIFY(widget);
        const QPoint at = widget->rect().center();
        // The event is sent straight to the control instead of resting the mouse on it, which
        // leaves out the waiting time and the real pointer. It carries the same point in the
        // control's and in screen coordinates.
        QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &hover);
        // QToolTip may remember its last text, so visibility decides first; no tooltip and an
        // empty expectation come out equal.
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        // Hidden before the comparison, since a failing QCOMPARE leaves the function at once.
        QToolTip::hideText();
        QCOMPARE(shown, toolTip);
    }

    void labelCutByItsParent()
    {
        // A label whose parent cuts it off shows its text in a tooltip. The
        // parent is no window of its own: Windows keeps windows wider than this.
        QWidget window;
        window.resize(200, 60);
        auto* parent = new QWidget(&window);
        // The parent is 40 wide and the label starts at 2, which leaves 38 pixels: enough for
        // "in", too little for eleven characters.
        parent->setGeometry(0, 0, 40, 20);
        auto* label = new TLabel(QStringLiteral("in"), QPoint(2, 2), false, m_form->font(), parent);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList shown;
        for (const QString& text : {QStringLiteral("in"), QStringLiteral("-2147483648")}) {
            label->SetCaption(text);
            QTRY_VERIFY(!QToolTip::isVisible());
            // The point lies near the label's top left corner, which stays inside the parent
            // however wide the label gets.
            QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(label, &hover);
            shown.append(QToolTip::isVisible() ? QToolTip::text() : QString());
            QToolTip::hideText();
        }
        QCOMPARE(shown, (QStringList{QString(), QStringLiteral("-2147483648")}));
    }

    void textsFit()
    {
        // Every label sizes itself to its text, also to the longest texts it
        // can get, and stays on the road surface.
        Label("Label21")->SetCaption(QStringLiteral("Iteratie 1000000"));
        const QList<TLabel*> labels = m_form->findChildren<TLabel*>();
        // Makes sure that the loop below really looks at all labels; a label added to or taken
        // from the window has to be counted here.
        QCOMPARE(labels.size(), 18);
        for (TLabel* label : labels) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()),
                     qPrintable(label->objectName()));
            QVERIFY2(label->height() >= metrics.height(), qPrintable(label->objectName()));
            const QRect box = label->geometry();
            // The report includes the font's family, because the widths depend on the font that
            // the system supplies.
            QVERIFY2(label->parentWidget()->rect().contains(box),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6")
                                    .arg(label->objectName())
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height())
                                    .arg(QFontInfo(label->font()).family())));
        }
        QCOMPARE(Label("Label3")->font().pixelSize(), 11);
        QVERIFY(Label("Label3")->font().underline());
        // The web address must not run into the north entry label.
        QVERIFY(Label("Label3")->geometry().right() < Label("Label6")->x());
        // Picture and caption fit each button.
        for (const char* b : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"}) {
            // The size hint is what the style needs for picture and caption together; the buttons
            // do not grow, so more than 85 by 25 would be cut off.
            QVERIFY2(Button(b)->sizeHint().width() <= 85, b);
            QVERIFY2(Button(b)->sizeHint().height() <= 25, b);
        }
    }

    void typicalUse()
    {
        ModalWatcher watcher;
        // The entries and the exits both add up to 1000, so the distribution starts without a
        // warning.
        TypeAll(kExample);
        Button("BitBtn3")->click();
        QVERIFY(watcher.Boxes().isEmpty()); // the totals agree
        QCOMPARE(FirstDisagreement(), -1);
        QCOMPARE(QApplication::focusWidget(),
                 m_form->findChild<QWidget*>(QStringLiteral("Panel2")));

        Button("BitBtn4")->click();
        QVERIFY(watcher.Boxes().isEmpty());
        QCOMPARE(Label("Label21")->text(), QStringLiteral("Iteratie 7"));

        // In the order of movementCells(), three for each arm: 115, 131 and 153 are East's
        // movements to the right, straight on and to the left.
        const std::array<const char*, 12> movements{"115", "131", "153", "132", "78", "91",
                                                    "63",  "79",  "59",  "30",  "34", "37"};
        const std::array<Cell, 12> cells = movementCells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            QCOMPARE(WidgetText(index(cells[i])), QLatin1String(movements[i]));
        // For each arm the entry's difference and then the exit's. An entry's is total minus
        // movements: East has 400 - (115 + 131 + 153) = 1. An exit's is movements minus total:
        // into East go 132 + 79 + 37 = 248, so 248 - 250 = -2.
        const std::array<const char*, 8> differences{"1", "-2", "-1", "0", "-1", "2", "-1", "2"};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(WidgetText(kVolumeCellCount + i),
                     QLatin1String(differences[static_cast<std::size_t>(i)]));
        QVERIFY(Button("BitBtn3")->isEnabled() && Button("BitBtn4")->isEnabled());
        // No wait cursor may be left behind once the calibration is over.
        QVERIFY(!QApplication::overrideCursor());

        // A movement changed by hand; the calibration works from it.
        Type("Edit2", QStringLiteral("200"));
        // A copy, taken before the click. Calibrate changes the sheet it is given, so the result
        // is worked out on the copy and the window is then asked to reach the same one from the
        // same start.
        VolumeSheet expected = m_form->Sheet();
        const CalibrationResult result = Calibrate(expected);
        Button("BitBtn4")->click();
        QCOMPARE(ShownPass(), result.passes);
        for (int c = 0; c < kCellCount; ++c)
            QCOMPARE(WidgetText(c), QString::fromStdString(expected.Text(cellAt(c))));
        QCOMPARE(FirstDisagreement(), -1);
    }

    void passLabelKeepsItsNumber()
    {
        TypeAll(kExample);
        Button("BitBtn3")->click();
        Button("BitBtn4")->click();
        QCOMPARE(Label("Label21")->text(), QStringLiteral("Iteratie 7"));
        // Again a copy from before the click. The distribution writes new movements but must leave
        // the pass number of the last calibration standing.
        VolumeSheet expected = m_form->Sheet();
        Distribute(expected);
        Button("BitBtn3")->click();
        QCOMPARE(Label("Label21")->text(), QStringLiteral("Iteratie 7"));
        for (int c = 0; c < kCellCount; ++c)
            QCOMPARE(WidgetText(c), QString::fromStdString(expected.Text(cellAt(c))));
    }

    void warningBeforeDistribution()
    {
        ModalWatcher watcher;
        Type("Edit1", QStringLiteral("400"));
        Type("Edit110", QStringLiteral("390"));
        QStringList shownWhileOpen;
        // Set before the click, which returns only after the box has closed. The handler notes the
        // texts while the box is open; they are compared later, when the local variables it refers
        // to are still there.
        watcher.Expect([&](QWidget*) {
            for (int c = 0; c < kCellCount; ++c)
                shownWhileOpen.append(WidgetText(c));
        });
        Button("BitBtn3")->click();

        // Shows that the handler did run; otherwise the list of texts would be empty and reading
        // from it below would fail.
        QCOMPARE(watcher.HandlersLeft(), 0);
        QCOMPARE(watcher.Boxes().size(), 1);
        const SeenBox& box = watcher.Boxes().front();
        QCOMPARE(box.caption, QStringLiteral("Attentie"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(box.text.endsWith(QStringLiteral("(400 versus 390)")));
        for (int c = 0; c < kCellCount; ++c) {
            // While the box is open the window must hold nothing but the two typed totals: no
            // movement or difference may have been written yet.
            const QString typed = c == index(Cell::EastIn)     ? QStringLiteral("400")
                                  : c == index(Cell::NorthOut) ? QStringLiteral("390")
                                                               : QStringLiteral("0");
            QCOMPARE(shownWhileOpen.at(c), typed);
        }
        // Only after the box: East's entry all goes north.
        QCOMPARE(WidgetText(index(Cell::EastRight)), QStringLiteral("400"));
        // North receives East's 400 against an exit of 390, and an exit's difference is movements
        // minus total: 400 - 390 = 10.
        QCOMPARE(WidgetText(index(Cell::NorthOutDiff)), QStringLiteral("10"));
    }

    void errorReports_data()
    {
        // Each typed item is a field name and a text with an equals sign between; the box texts
        // are listed in the order in which they must appear.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("boxTexts");
        QTest::addColumn<bool>("movementsUntouched");
        QTest::newRow("letter") << QStringList{"Edit1=5", "Edit9=a"}
                                << QStringList{"'a' is not a valid integer value."} << true;
        // The 9 is a movement typed by hand. It would be overwritten if the distribution had begun
        // before all totals were read, so it serves as the telltale.
        QTest::newRow("empty field") << QStringList{"Edit2=9", "Edit9="}
                                     << QStringList{"'' is not a valid integer value."} << true;
        QTest::newRow("blank after digits")
            << QStringList{"Edit118=12 "} << QStringList{"'12 ' is not a valid integer value."}
            << true;
        // The entries add up to 100 and the exits to 50 - 50 = 0, so the warning comes before the
        // division fails. Movements may have been written by then, hence the false.
        QTest::newRow("zero divisor")
            << QStringList{"Edit5=100", "Edit113=50", "Edit110=-50"}
            << QStringList{"De totale som van ingaande intensiteiten is niet gelijk aan de "
                           "totale som van uitgaande intensiteiten! (100 versus 0)",
                           "Floating point division by zero."}
            << false;
    }
    void errorReports()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, boxTexts);
        QFETCH(bool, movementsUntouched);
        ModalWatcher watcher;
        for (const QString& t : typed) {
            // split() keeps empty parts, so "Edit9=" gives an empty text for the field, and the
            // blank after 12 stays as well.
            const QStringList parts = t.split(QLatin1Char('='));
            Type(qPrintable(parts[0]), parts[1]);
        }
        const VolumeSheet before = m_form->Sheet();
        Button("BitBtn3")->click();

        // Compared first, so that the loop below does not read past the boxes that were seen.
        QCOMPARE(watcher.Boxes().size(), boxTexts.size());
        for (qsizetype i = 0; i < boxTexts.size(); ++i)
            QCOMPARE(watcher.Boxes().at(i).text, boxTexts.at(i));
        // The error report is the last box, also in the row where the balance warning precedes it.
        const SeenBox& report = watcher.Boxes().back();
        QCOMPARE(report.caption, QStringLiteral("Stromarix"));
        QCOMPARE(report.icon, QMessageBox::Critical);
        QCOMPARE(report.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        if (movementsUntouched) {
            // The totals are read before anything is written.
            for (int c = 0; c < kCellCount; ++c)
                QCOMPARE(m_form->Sheet().Text(cellAt(c)), before.Text(cellAt(c)));
        }
        QCOMPARE(FirstDisagreement(), -1);
        QVERIFY(Button("BitBtn3")->isEnabled() && Button("BitBtn4")->isEnabled());
    }

    void calibrationError()
    {
        // A movement into North while North's exit is 0: the second update of
        // that arm divides 0 by 0.
        ModalWatcher watcher;
        Type("Edit2", QStringLiteral("5"));
        bool restoredWhileOpen = false;
        // The box must not open under a wait cursor or with the buttons still disabled, so their
        // state is noted from inside the box.
        watcher.Expect([&](QWidget*) {
            restoredWhileOpen = !QApplication::overrideCursor() && Button("BitBtn3")->isEnabled() &&
                                Button("BitBtn4")->isEnabled();
        });
        Button("BitBtn4")->click();

        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes().front().text, QStringLiteral("Invalid floating point operation."));
        QCOMPARE(watcher.Boxes().front().caption, QStringLiteral("Stromarix"));
        QVERIFY(restoredWhileOpen);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!m_form->Busy());
        QVERIFY(m_form->updatesEnabled());
        QCOMPARE(Label("Label21")->text(), QStringLiteral("Iteratie 1"));
        QCOMPARE(WidgetText(index(Cell::EastRight)), QStringLiteral("0")); // written before
        QCOMPARE(FirstDisagreement(), -1);

        // Both actions can be started again.
        Button("BitBtn4")->click();
        // Still the one box from before: the first run replaced the 5 by 0, so the second starts
        // from a window full of zeros and ends without an error.
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(Label("Label21")->text(), QStringLiteral("Iteratie 1"));
    }

    void calibrationEndWarnings_data()
    {
        // An empty list means that the kSlow totals are to be distributed first; otherwise it
        // holds one text for each volume cell, in cell order.
        QTest::addColumn<QStringList>("movements");
        QTest::addColumn<int>("maxPasses");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("warning");
        // Volumes (with negative movements typed by hand) that fall into a
        // cycle of two passes. Where the calibration notices the cycle is its
        // own business; the box must say what it reports.
        QTest::newRow("cycle")
            << QStringList{"0", "5",  "9",  "5",  "3", "10", "0", "5",  "5", "8",
                           "3", "10", "-4", "-2", "5", "10", "2", "10", "1", "5"}
            << int(kDefaultMaxPasses) << int(CalibrationEnd::Cycle)
            << "De kalibratie is na %1 iteraties gestopt: de verdeling herhaalt zich steeds "
               "na %2 iteraties en komt niet verder in evenwicht. De best passende verdeling "
               "uit deze herhaling is behouden.";
        QTest::newRow("bound") << QStringList{} << 5 << int(CalibrationEnd::Bound)
                               << "De kalibratie is na %1 iteraties gestopt: het maximale "
                                  "aantal iteraties is bereikt.";
    }
    void calibrationEndWarnings()
    {
        QFETCH(QStringList, movements);
        QFETCH(int, maxPasses);
        QFETCH(int, end);
        QFETCH(QString, warning);
        ModalWatcher watcher;
        if (movements.isEmpty()) {
            TypeAll(kSlow);
            Button("BitBtn3")->click();
            // The boxes are counted further down, and the one from the distribution must not be
            // among them.
            watcher.Clear(); // the balance warning
        } else {
            for (int c = 0; c < kVolumeCellCount; ++c)
                Type(kWidgetOfCell[static_cast<std::size_t>(c)], movements.at(c));
        }
        // The window and the direct call to Calibrate below get the same bound; with different
        // ones they could stop at different passes.
        m_form->SetMaxPasses(maxPasses);
        VolumeSheet expected = m_form->Sheet();
        const CalibrationResult result = Calibrate(expected, {}, maxPasses);
        // The kind of end travels through the data table as an int, so both sides are compared as
        // numbers.
        QCOMPARE(int(result.end), end);
        QVERIFY(result.passes > 1);
        // A cycle's text has two places to fill, the passes made and the length of the cycle; the
        // bound's text has the passes only.
        if (result.end == CalibrationEnd::Cycle) {
            QCOMPARE(result.cycleLength, 2);
            warning = warning.arg(result.passes).arg(result.cycleLength);
        } else {
            QCOMPARE(result.passes, maxPasses);
            warning = warning.arg(result.passes);
        }
        QStringList shownWhileOpen;
        watcher.Expect([&](QWidget*) {
            for (int c = 0; c < kCellCount; ++c)
                shownWhileOpen.append(WidgetText(c));
        });
        Button("BitBtn4")->click();

        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes().front().caption, QStringLiteral("Attentie"));
        QCOMPARE(watcher.Boxes().front().icon, QMessageBox::Warning);
        QCOMPARE(watcher.Boxes().front().text, warning);
        // The fields already hold the result while the box is open, and keep it.
        QCOMPARE(shownWhileOpen.size(), kCellCount);
        // Two comparisons: the texts seen during the box against the separate calculation, then
        // the texts after it against those seen during it.
        for (int c = 0; c < kCellCount; ++c) {
            QCOMPARE(shownWhileOpen.at(c), QString::fromStdString(expected.Text(cellAt(c))));
            QCOMPARE(WidgetText(c), shownWhileOpen.at(c));
        }
    }

    void keyboardOrder()
    {
        // The fields by their keyboard order, then the buttons by theirs.
        std::vector<std::pair<int, QString>> fields, buttons;
        for (const layout::Field& f : layout::kFields)
            fields.emplace_back(f.keyboardOrder, QString::fromLatin1(f.name));
        for (const layout::Button& b : layout::kButtons)
            buttons.emplace_back(b.keyboardOrder, QString::fromLatin1(b.name));
        std::sort(fields.begin(), fields.end());
        std::sort(buttons.begin(), buttons.end());
        QStringList expected;
        for (const auto& f : fields)
            expected.append(f.second);
        for (const auto& b : buttons)
            expected.append(b.second);
        // One Tab more than there are controls to reach, to see that the last button leads back to
        // the first field.
        expected.append(expected.front()); // and round again
        QCOMPARE(QApplication::focusWidget()->objectName(), expected.front());
        QStringList visited{expected.front()};
        // Starts at 1 because the first field already has the focus and stands in the list.
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(visited, expected);
        // The actions move the focus to the road surface, out of every field.
        Button("BitBtn3")->click();
        QCOMPARE(QApplication::focusWidget(),
                 m_form->findChild<QWidget*>(QStringLiteral("Panel2")));
    }

    void sluitenClosesTheWindow()
    {
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        // With a delay of zero the key is sent as soon as exec() below runs its event loop; sent
        // earlier, the closing would come before there was a loop to end.
        QTimer::singleShot(0, m_form.get(),
                           [this] { QTest::keyClick(m_form.get(), Qt::Key_S, Qt::AltModifier); });
        // If Alt+S does not close the window, nothing else would end the loop. After a minute this
        // timer does, and the test fails instead of hanging.
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, qApp, &QApplication::quit);
        fallback.start(60000);
        QApplication::exec();
        // A single-shot timer is no longer active once it has fired, so still being active means
        // that the closing window ended the loop.
        QVERIFY(fallback.isActive());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(lastClosed.size(), 1);
    }

    void webAddressOpens()
    {
        // Must exist before the click, so that the address is caught here and no browser opens.
        UrlCatcher catcher;
        // Another address in a field, to show that the one opened is the label's and not something
        // the user typed.
        Type("Edit1", QStringLiteral("http://elders.example"));
        QTest::mouseClick(Label("Label3"), Qt::LeftButton);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.stromarix.example"))});
        QCOMPARE(Label("Label3")->cursor().shape(), Qt::PointingHandCursor);
    }
};

// Makes the main function with a QApplication and runs the class's slots. The moc file is included
// after it because the class with its Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(TestHoofdForm)
#include "tst_hoofdform.moc"
