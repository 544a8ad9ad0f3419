#pragma once

// The crossroads window: twenty fields on the arms of a crossroads picture,
// eight differences, the pass counter and the four buttons. It owns the one
// VolumeSheet and runs the distribution and the calibration on it.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "stromarix/calculation.h"
#include "stromarix/volume_sheet.h"

class QFrame;
class QLineEdit;
class QPushButton;

namespace stromarix::ui {

class TLabel;
class TRoadPanel;
class THelpForm;

// The program-wide texts, assembled on first use, whichever window asks
// first; ReleaseProgramTexts empties them on the way out.
const QString& ProgramName();
const QString& WebAddress();
void ReleaseProgramTexts();

class THoofdForm final : public QWidget {
    Q_OBJECT
public:
    explicit THoofdForm(QWidget* parent = nullptr);
    ~THoofdForm() override;

    // The info window that "&Help" shows; it is created after this window.
    void SetHelpForm(THelpForm* helpForm);

    const VolumeSheet& Sheet() const noexcept { return m_sheet; }
    // True while a calibration runs.
    bool Busy() const noexcept { return m_busy; }
    // The calibration's pass bound; tests and benchmarks lower it.
    void SetMaxPasses(std::int32_t maxPasses) noexcept { m_maxPasses = maxPasses; }

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void Label3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct FieldRow;
    struct DiffRow;
    struct ButtonRow;
    // The layout tables, in HoofdLayout.
    static const std::array<FieldRow, kVolumeCellCount> kFields;
    static const std::array<DiffRow, 8> kDiffs;
    static const std::array<ButtonRow, 4> kButtons;

    void CreateControls();
    void CreatePanels();
    void CreateLabels();
    void CreateArrows();
    void CreateFields();
    void CreateButtons();
    void SetTabOrder();
    void ConnectControls();
    void FieldEdited(Cell cell, const QString& text);
    // Copies a cell's text into its field or label.
    void ShowCell(int i);
    // Copies every cell changed since it was last shown, and the pass number.
    void ShowChangedCells();
    // Only the field with the keyboard focus, if its cell changed.
    void ShowFocusedCell();
    // "Iteratie n", if n changed.
    void ShowPassNumber();
    void ShowPass(std::int32_t pass);
    bool CalibrationYield();
    void ShowCalibrationEnd(const CalibrationResult& result);

    VolumeSheet m_sheet;

    QFrame* Panel1 = nullptr;
    TRoadPanel* Panel2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
              *Edit113 = nullptr;
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr,
              *Edit118 = nullptr;
    QLineEdit *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr,
              *Edit103 = nullptr;
    QLineEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr,
              *Edit110 = nullptr;
    TLabel *Label14 = nullptr, *Label15 = nullptr, *Label8 = nullptr, *Label20 = nullptr;
    TLabel *Label4 = nullptr, *Label5 = nullptr, *Label19 = nullptr, *Label9 = nullptr;
    TLabel* Label21 = nullptr;
    TLabel* Label3 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;

    // Indexed by cell: the twenty fields, then the eight difference labels.
    std::array<QLineEdit*, kVolumeCellCount> m_fields{};
    std::array<TLabel*, kCellCount - kVolumeCellCount> m_diffLabels{};

    QPointer<THelpForm> m_helpForm;
    std::int32_t m_maxPasses = kDefaultMaxPasses;
    bool m_busy = false;
    bool m_closing = false;
    bool m_shownBefore = false;
    // Cells changed but not yet copied into their fields and labels.
    std::uint32_t m_unshown = 0;
    // The pass the calibration is in, shown at the next frame.
    std::int32_t m_pass = 0;
    bool m_passUnshown = false;
    // During a calibration: when the window was last painted, when the
    // fields and labels last took their texts, and when events were last
    // handled and what that took, in nanoseconds of m_clock.
    QElapsedTimer m_clock;
    qint64 m_lastFrame = 0;
    qint64 m_lastCells = 0;
    qint64 m_lastEvents = 0;
    qint64 m_eventsCost = 0;
};

} // namespace stromarix::ui
