#include "HelpUnit.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

#include "Berichten.h"
#include "CharCodes.h"
#include "Controls.h"
#include "HoofdUnit.h"
#include "Pictures.h"
#include "platform/Platform.h"

#ifndef STROMARIX_VERSION
#error "STROMARIX_VERSION must come from the build"
#endif

namespace stromarix::ui {

namespace {

constexpr auto kVersionCodes = Codes(STROMARIX_VERSION);
constexpr auto kNoticeCodes = Codes("Gratis voor verkeerskundigen");

} // namespace

namespace {

const QStringList& HelpLines()
{
    static const QStringList lines{
        QStringLiteral("Stromarix is een programma dat intensiteiten verdeelt over de"),
        QStringLiteral("verschillende richtingen van een kruispunt. U kunt dit pro-"),
        QStringLiteral("gramma gebruiken als u bijvoorbeeld slechts de beschikking"),
        QStringLiteral("heeft over etmaalintensiteiten (bijvoorbeeld gegevens uit "),
        QStringLiteral("een verkeersmodel)."),
        QString(),
        QString(),
        QStringLiteral("WERKWIJZE"),
        QString(),
        QStringLiteral("- Vul eerst de intensiteiten in bij de witte vakjes (ingaande"),
        QStringLiteral("  en uitgaande intensiteiten)."),
        QStringLiteral("- Druk op 'Toedelen'."),
        QStringLiteral("- Naar wens kunnen bepaalde richtingen handmatig worden"),
        QStringLiteral("  aangepast door in de grijze vakjes een andere intensiteit in"),
        QStringLiteral("  te vullen."),
        QStringLiteral("- Druk op 'Kalibreren'."),
        QString(),
        QStringLiteral("De gele getallen geven de verschillen aan. Deze dienen zo"),
        QStringLiteral("veel mogelijk de nul te benaderen."),
        QString(),
        QString(),
        QStringLiteral("INFO"),
        QString(),
        QStringLiteral("Kijk op onze internetpagina voor meer verkeerskundige "),
        QStringLiteral("software."),
    };
    return lines;
}

} // namespace

QString HelpText()
{
    return HelpLines().join(QChar(u'\n'));
}

THelpForm::THelpForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Help & Info"));
    setFixedSize(356, 313);
    setFont(FormFont(11));

    CreateHelp();
    CreateInfo();
    BitBtn1 = new TBitBtn(pictures::buttonIcon(pictures::ButtonPicture::CheckMark),
                          QStringLiteral("&OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(265, 280, 85, 25);
    BitBtn1->setIconSize(QSize(16, 16));

    setTabOrder(Memo1, GroupBox2);
    setTabOrder(GroupBox2, BitBtn1);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Image1, &TIconImage::doubleClicked, this, &THelpForm::Image1DblClick);
    connect(Label4, &TLabel::clicked, this, &THelpForm::Label4Click);

    FormCreate();
}

// The help text in its box.
void THelpForm::CreateHelp()
{
    GroupBox1 = new QGroupBox(QStringLiteral(" Help: "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(5, 5, 346, 206);

    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(10, 20, 326, 176);
    Memo1->setReadOnly(true);
    // As a read-only Windows edit: with the focus it shows a caret, which
    // the keyboard moves and selects with.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    // A Windows edit's text starts a pixel from its frame, not four: the
    // lines were written for that width.
    Memo1->document()->setDocumentMargin(1);
    Memo1->setPlainText(HelpText());
}

// The program's icon, name, version and web address.
void THelpForm::CreateInfo()
{
    GroupBox2 = new TGroupBox(QStringLiteral(" Info: "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(5, 220, 236, 86);
    // Reached by FormActivate only, never by Tab.
    GroupBox2->setFocusPolicy(Qt::NoFocus);

    Image1 = new TIconImage(GroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 20, 36, 36);

    auto makeLabel = [this](const char* name, int top, const QFont& font) {
        auto* label = new TLabel(QString(), QPoint(50, top), false, font, GroupBox2);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    const QFont plain = FormFont(11);
    QFont bold = plain;
    bold.setBold(true);
    QFont link = plain;
    link.setUnderline(true);
    Label1 = makeLabel("Label1", 20, bold);
    Label2 = makeLabel("Label2", 35, plain);
    Label3 = makeLabel("Label3", 50, plain);
    Label4 = makeLabel("Label4", 65, link);
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label4->setPalette(blue);
    Label4->setCursor(Qt::PointingHandCursor);
}

void THelpForm::FormCreate()
{
    Label1->SetCaption(ProgramName());
    Label2->SetCaption(QStringLiteral("Versie ") + Assemble(kVersionCodes));
    Label3->SetCaption(Assemble(kNoticeCodes));
    Label4->SetCaption(WebAddress());
}

void THelpForm::FormActivate()
{
    // The help text holds no caret and nothing is selected when it opens.
    QTextCursor cursor = Memo1->textCursor();
    cursor.clearSelection();
    Memo1->setTextCursor(cursor);
    // Focus cues show from the start, not only after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    GroupBox2->setFocus();
}

void THelpForm::Image1DblClick()
{
    RunReported([] { ShowInformation(QStringLiteral("Build: 17.10.2002")); });
}

void THelpForm::Label4Click()
{
    RunReported([] { platform::OpenWebAddress(WebAddress()); });
}

void THelpForm::FitHelpText()
{
    // The help lines were written for "MS Sans Serif". A wider face would
    // break them mid-sentence: its letters move closer together, just enough
    // that each line stays one line. The face, its pixel size and the
    // letters' shapes stay as they are; a narrowed face would be drawn
    // squeezed, its letters hard to tell apart.
    const qreal room = Memo1->viewport()->width() -
                       2 * std::ceil(Memo1->document()->documentMargin()) - Memo1->cursorWidth();
    const auto widest = [this](const QFont& font) {
        const QFontMetricsF metrics(font, Memo1->viewport());
        qreal width = 0;
        for (const QString& line : HelpLines())
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    QFont font = Memo1->font();
    if (room <= 0 || widest(font) <= room)
        return;
    // Closer than this and the letters touch.
    constexpr qreal kTightest = -1.5;
    constexpr qreal kStep = 0.05;
    qreal spacing = 0;
    do {
        spacing -= kStep;
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        // The spaces between the words keep their width.
        font.setWordSpacing(-spacing);
    } while (spacing > kTightest && widest(font) > room);
    Memo1->setFont(font);
}

void THelpForm::showEvent(QShowEvent* event)
{
    if (!m_helpTextFitted) {
        m_helpTextFitted = true;
        FitHelpText();
    }
    CentreOnScreen(this);
    // Showing a dialog hands its last focus widget a focus-in of its own,
    // outside Qt's focus bookkeeping: had the help text the focus last time,
    // it would turn its caret on and, never told of the move to the Info
    // group, keep it. The window is not active yet, so this only makes the
    // Info group the one that gets it.
    GroupBox2->setFocus();
    m_activatePending = true;
    QDialog::showEvent(event);
    platform::DeclareFixedSize(this);
}

bool THelpForm::event(QEvent* event)
{
    // Only the activation that follows a showing: coming back from the build
    // box leaves the focus where it was.
    if (event->type() == QEvent::WindowActivate && m_activatePending) {
        m_activatePending = false;
        FormActivate();
    }
    return QDialog::event(event);
}

void THelpForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BitBtn1->click(); // Esc presses OK
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace stromarix::ui
