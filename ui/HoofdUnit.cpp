#include "HoofdUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <bit>
#include <chrono>
#include <optional>
#include <utility>

#include "Berichten.h"
#include "CharCodes.h"
#include "Controls.h"
#include "HelpUnit.h"
#include "HoofdLayout.h"
#include "Pictures.h"
#include "platform/Platform.h"

namespace stromarix::ui {

using namespace hoofd_layout;

namespace {

constexpr auto kProgramNameCodes = Codes("Stromarix");
constexpr auto kWebAddressCodes = Codes("https://www.stromarix.example");

// One frame of a 60 Hz screen: a calibration paints at most this often.
constexpr qint64 kFrameNs = 16'000'000;
// The fields and difference labels take their cells at most this often, the
// pass counter at every frame: twenty fields and labels cost a millisecond
// to lay out and paint, and numbers that change faster than twenty times a
// second cannot be read anyway.
constexpr qint64 kCellsNs = 50'000'000;
// How often a calibration lets Qt handle events. A look at the event queue
// costs about as much as a whole pass, and the sheet is brought up to date
// for it; a millisecond is far below what anyone notices.
constexpr std::chrono::nanoseconds kEventSlice = std::chrono::milliseconds(1);
// Where handling events costs more (a slow window system: under Wine one
// look takes most of a millisecond), the calculation still keeps this many
// times the time the last look took, though never more than kLongestBetween.
constexpr qint64 kCalculationPerEvents = 9;
constexpr qint64 kLongestBetween = 4'000'000;

QString& ProgramNameStore()
{
    static QString text;
    return text;
}

QString& WebAddressStore()
{
    static QString text;
    return text;
}

// A label of the picture in its colour.
TLabel* MakeLabel(const char* name, const QString& text, QPoint at, bool rightAligned,
                  const QColor& colour, const QFont& font, QWidget* parent)
{
    auto* label = new TLabel(text, at, rightAligned, font, parent);
    label->setObjectName(QLatin1String(name));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

QString FieldAccessibleName(Cell cell)
{
    const Arm arm = armOf(cell);
    // kRoleNames: in, the three turns, out
    const std::size_t role = cell == inCell(arm)    ? 0
                             : cell == outCell(arm) ? kRoleNames.size() - 1
                                                    : 1 + turnOf(cell);
    return QStringLiteral("%1 %2").arg(QLatin1String(kArmNames[armIndex(arm)]),
                                       QLatin1String(kRoleNames[role]));
}

QString DiffAccessibleName(Cell cell)
{
    const Arm arm = armOf(cell);
    return QStringLiteral("Verschil %1 %2")
        .arg(QString::fromLatin1(kArmNames[armIndex(arm)]).toLower(),
             cell == inDiffCell(arm) ? QStringLiteral("in") : QStringLiteral("uit"));
}

QString Iterations(std::int32_t n)
{
    return n == 1 ? QStringLiteral("1 iteratie") : QStringLiteral("%1 iteraties").arg(n);
}

} // namespace

const QString& ProgramName()
{
    QString& text = ProgramNameStore();
    if (text.isEmpty())
        text = Assemble(kProgramNameCodes);
    return text;
}

const QString& WebAddress()
{
    QString& text = WebAddressStore();
    if (text.isEmpty())
        text = Assemble(kWebAddressCodes);
    return text;
}

void ReleaseProgramTexts()
{
    ProgramNameStore() = QString();
    WebAddressStore() = QString();
}

THoofdForm::THoofdForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("HoofdForm"));
    setFixedSize(kClientSize);
    setFont(FormFont(kFormPixels));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, kSilver);
    setPalette(silver);
    setAutoFillBackground(true);
    setWindowIcon(pictures::programIcon());
    SetBoxOwner(this);

    CreateControls();
    ConnectControls();
    FormCreate();
    // Every field and label already shows its cell; nothing to copy yet.
    m_sheet.TakeChanged();
    CentreOnScreen(this);
    Edit1->setFocus();
}

THoofdForm::~THoofdForm() = default;

void THoofdForm::CreateControls()
{
    // The order of creation is the order of stacking: pictures and labels
    // first, so that the fields lie on top of them; the difference labels
    // are raised above the fields at the end.
    CreatePanels();
    CreateLabels();
    CreateArrows();
    CreateFields();
    // A difference too long for its place is read whole, over the fields.
    for (TLabel* label : m_diffLabels)
        label->raise();
    CreateButtons();
    SetTabOrder();
}

void THoofdForm::CreatePanels()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(kPanel1);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    QPalette bevel = Panel1->palette();
    bevel.setColor(QPalette::Light, kWhite);
    bevel.setColor(QPalette::Dark, kBevelDark);
    Panel1->setPalette(bevel);

    Panel2 = new TRoadPanel(kCorners, Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(kPanel2);
    Panel2->setFocusPolicy(Qt::NoFocus);
}

void THoofdForm::CreateLabels()
{
    const QFont labelFont = FormFont(kLabelPixels);
    for (const FixedLabelRow& row : kArmLabels)
        MakeLabel(row.name, QLatin1String(row.text), row.topLeft, false, kBlue, labelFont, Panel2);

    for (std::size_t i = 0; i < kDiffs.size(); ++i) {
        const DiffRow& row = kDiffs[i];
        TLabel* label = MakeLabel(row.name, QStringLiteral("0"), row.topLeft, row.rightAligned,
                                  kYellow, labelFont, Panel2);
        label->setAccessibleName(DiffAccessibleName(differenceAt(i)));
        // A long difference reaches over the fields beside it; there it is
        // shown on the road's grey.
        QPalette road = label->palette();
        road.setColor(QPalette::Window, kRoadGrey);
        label->setPalette(road);
        label->SetBackdropOverFields(true);
        this->*row.member = label;
        m_diffLabels[i] = label;
    }

    Label21 = MakeLabel("Label21", QStringLiteral("Iteratie 0"), kPassLabel, false, kWhite,
                        labelFont, Panel2);
    QFont linkFont = FormFont(kFormPixels);
    linkFont.setUnderline(true);
    Label3 = MakeLabel("Label3", QString(), kWebAddress, false, kWhite, linkFont, Panel2);
    Label3->setCursor(Qt::PointingHandCursor);
    // The pass counter stands on the south-west corner's green and paints
    // that green itself. The web address takes its green from the
    // north-west corner beneath it: it is longer than the corner is wide,
    // and a background of its own would run on over the road.
    QPalette green = Label21->palette();
    green.setColor(QPalette::Window, kGreen);
    Label21->setPalette(green);
    Label21->setAutoFillBackground(true);
}

void THoofdForm::CreateArrows()
{
    for (std::size_t i = 0; i < kArrows.size(); ++i) {
        auto* arrow = new TArrowImage(kArrows[i].arrow, Panel2);
        arrow->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        arrow->move(kArrows[i].topLeft);
    }
}

void THoofdForm::CreateFields()
{
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const FieldRow& row = kFields[i];
        // Text after construction: a line edit lays out its first text once
        // per font it passes through while being built, and shaping is dear.
        auto* edit = new TEdit(Panel2);
        edit->setText(QStringLiteral("0"));
        edit->setObjectName(QLatin1String(row.name));
        edit->setGeometry(QRect(row.topLeft, kFieldSize));
        edit->setAccessibleName(FieldAccessibleName(cellAt(static_cast<int>(i))));
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, row.white ? kWhite : buttonFace);
        edit->setPalette(p);
        this->*row.member = edit;
        m_fields[i] = edit;
    }
}

void THoofdForm::CreateButtons()
{
    for (const ButtonRow& row : kButtons) {
        auto* button =
            new TBitBtn(pictures::buttonIcon(row.picture), QString::fromLatin1(row.caption), this);
        button->setObjectName(QLatin1String(row.name));
        button->setGeometry(QRect(QPoint(row.left, kButtonTop), kButtonSize));
        button->setIconSize(kButtonIconSize);
        button->setAutoDefault(false);
        button->setDefault(false);
        this->*row.member = button;
    }
}

void THoofdForm::SetTabOrder()
{
    // Fields by arm, then the buttons; the panels and labels take no focus.
    QWidget* previous = nullptr;
    for (QWidget* next : m_fields) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    for (const ButtonRow& row : kButtons) {
        QWidget* next = this->*row.member;
        setTabOrder(previous, next);
        previous = next;
    }
}

void THoofdForm::ConnectControls()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Cell cell = cellAt(static_cast<int>(i));
        connect(m_fields[i], &QLineEdit::textEdited, this,
                [this, cell](const QString& text) { FieldEdited(cell, text); });
        m_fields[i]->installEventFilter(this);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &THoofdForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &THoofdForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &THoofdForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &THoofdForm::BitBtn4Click);
    connect(Label3, &TLabel::clicked, this, &THoofdForm::Label3Click);
}

void THoofdForm::SetHelpForm(THelpForm* helpForm)
{
    m_helpForm = helpForm;
}

void THoofdForm::FormCreate()
{
    Label3->SetCaption(WebAddress());
    SetApplicationTitle(ProgramName());
    setWindowTitle(ProgramName());
}

void THoofdForm::FieldEdited(Cell cell, const QString& text)
{
    // What the user types counts from the next read of the cell; nothing is
    // checked before then.
    RunReported([&] { m_sheet.SetText(cell, text.toStdString()); });
}

void THoofdForm::ShowCell(int i)
{
    const Cell cell = cellAt(i);
    const QString text = QString::fromStdString(m_sheet.Text(cell));
    if (isVolumeCell(cell)) {
        // A field the user has just typed in already holds the cell's text;
        // leave it alone so that the caret stays where it is.
        QLineEdit* field = m_fields[static_cast<std::size_t>(i)];
        if (field->text() != text)
            field->setText(text);
    } else {
        m_diffLabels[static_cast<std::size_t>(i - kVolumeCellCount)]->SetCaption(text);
    }
}

void THoofdForm::ShowChangedCells()
{
    std::uint32_t changed = std::exchange(m_unshown, 0) | m_sheet.TakeChanged();
    while (changed != 0) {
        const int i = std::countr_zero(changed);
        changed &= changed - 1;
        ShowCell(i);
    }
    ShowPassNumber();
}

void THoofdForm::ShowPassNumber()
{
    if (std::exchange(m_passUnshown, false))
        Label21->SetCaption(QStringLiteral("Iteratie %1").arg(m_pass));
}

void THoofdForm::ShowFocusedCell()
{
    // Between two frames only the field with the focus can take typing, and
    // what is typed must edit the cell's current text, not an older one.
    m_unshown |= m_sheet.TakeChanged();
    const auto field = std::find(m_fields.begin(), m_fields.end(), QApplication::focusWidget());
    if (field == m_fields.end())
        return;
    const int i = static_cast<int>(field - m_fields.begin());
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (m_unshown & bit) {
        m_unshown &= ~bit;
        ShowCell(i);
    }
}

void THoofdForm::ShowPass(std::int32_t pass)
{
    m_pass = pass;
    m_passUnshown = true;
}

bool THoofdForm::CalibrationYield()
{
    const qint64 now = m_clock.nsecsElapsed();
    if (now - m_lastEvents < std::min(kCalculationPerEvents * m_eventsCost, kLongestBetween))
        return true;
    // The pass counter takes its text once per screen frame, the fields and
    // labels less often, and so paint at most that often; laying out and
    // painting every changed text at every yield cost many times the
    // calculation itself. Painting itself stays on: a paint request that
    // reaches Qt while a window's painting is off is dropped, its dirty
    // region kept, and no other is posted while that is pending, so the
    // window could stop painting for good.
    if (now - m_lastFrame >= kFrameNs) {
        if (now - m_lastCells >= kCellsNs) {
            ShowChangedCells();
            m_lastCells = now;
        } else {
            ShowFocusedCell();
            ShowPassNumber();
        }
        // Painted now, as the sheet stands, not at some later chance.
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
        m_lastFrame = now;
    } else {
        ShowFocusedCell();
    }
    const QPointer<THoofdForm> self(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!self)
        return false;
    m_lastEvents = m_clock.nsecsElapsed();
    m_eventsCost = m_lastEvents - now;
    return !m_closing;
}

void THoofdForm::BitBtn1Click()
{
    RunReported([this] { close(); });
}

void THoofdForm::BitBtn2Click()
{
    RunReported([this] {
        Panel2->setFocus();
        if (m_helpForm) {
            m_helpForm->exec();
            if (isVisible())
                activateWindow();
        }
    });
}

void THoofdForm::BitBtn3Click()
{
    // The button is disabled during a calibration; this also holds off its
    // accelerator and any other way in.
    if (m_busy)
        return;
    const std::optional<QString> error = RunCaught([this] {
        if (const std::optional<std::string> warning = BalanceWarning(m_sheet))
            ShowWarning(QString::fromStdString(*warning));
        Panel2->setFocus();
        Distribute(m_sheet);
    });
    ShowChangedCells();
    if (error)
        ShowErrorReport(*error);
}

void THoofdForm::BitBtn4Click()
{
    if (m_busy)
        return;
    // Events handled while the calibration yields may close or even delete
    // this window; the hooks and the code after the calibration check first.
    const QPointer<THoofdForm> self(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Panel2->setFocus();
    BitBtn3->setEnabled(false);
    BitBtn4->setEnabled(false);
    m_busy = true;

    CalibrationHooks hooks;
    hooks.PassStarted = [self](std::int32_t pass) {
        if (self)
            self->ShowPass(pass);
    };
    hooks.Yield = [self] { return self && self->CalibrationYield(); };
    hooks.YieldEvery = kEventSlice;

    CalibrationResult result;
    // The first chance for events comes after one slice, and shows the cells.
    m_clock.start();
    m_lastFrame = -kFrameNs;
    m_lastCells = -kCellsNs;
    m_lastEvents = 0;
    m_eventsCost = 0;
    const std::optional<QString> error =
        RunCaught([&] { result = Calibrate(m_sheet, hooks, m_maxPasses); });

    // An error ends the calibration too; either way the cursor and the
    // buttons come back.
    QApplication::restoreOverrideCursor();
    if (!self)
        return;
    m_busy = false;
    BitBtn3->setEnabled(true);
    BitBtn4->setEnabled(true);
    ShowChangedCells();
    const bool closing = std::exchange(m_closing, false);
    if (error)
        ShowErrorReport(*error);
    else if (!closing)
        ShowCalibrationEnd(result);
}

void THoofdForm::ShowCalibrationEnd(const CalibrationResult& result)
{
    switch (result.end) {
    case CalibrationEnd::Cycle:
        ShowWarning(QStringLiteral("De kalibratie is na %1 gestopt: de verdeling herhaalt zich "
                                   "steeds na %2 en komt niet verder in evenwicht. De best "
                                   "passende verdeling uit deze herhaling is behouden.")
                        .arg(Iterations(result.passes), Iterations(result.cycleLength)));
        break;
    case CalibrationEnd::Bound:
        ShowWarning(QStringLiteral("De kalibratie is na %1 gestopt: het maximale aantal "
                                   "iteraties is bereikt.")
                        .arg(Iterations(result.passes)));
        break;
    case CalibrationEnd::Stable:
    case CalibrationEnd::Stopped:
        break;
    }
}

void THoofdForm::Label3Click()
{
    // A fixed text of the program; the shell's answer is not used.
    RunReported([] { platform::OpenWebAddress(WebAddress()); });
}

bool THoofdForm::eventFilter(QObject* watched, QEvent* event)
{
    // A field that takes the focus during a calibration shows its cell at
    // once, before the typing that may follow in the same batch of events.
    if (m_busy && event->type() == QEvent::FocusIn)
        ShowFocusedCell();
    return QWidget::eventFilter(watched, event);
}

void THoofdForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    platform::DeclareFixedSize(this);
    // Without a window manager (a kiosk, a test display) nobody else gives
    // the new window the keyboard, and what the user types at once would
    // miss the selected first field.
    if (!std::exchange(m_shownBefore, true))
        activateWindow();
}

void THoofdForm::closeEvent(QCloseEvent* event)
{
    // A running calibration stops at its next yield; the window closes now.
    if (m_busy)
        m_closing = true;
    event->accept();
}

} // namespace stromarix::ui
