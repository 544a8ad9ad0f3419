#pragma once

// The help and info window: how to use the program, and the program's name,
// version, notice line and web address. Created once, shown modally again
// and again.

#include <QDialog>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace stromarix::ui {

class TIconImage;
class TLabel;

// The 25 lines of the help text, joined by line breaks.
QString HelpText();

class THelpForm final : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    void FormCreate();
    void FormActivate();
    void Image1DblClick();
    void Label4Click();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateHelp();
    void CreateInfo();
    void FitHelpText();

    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    TIconImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    bool m_activatePending = false;
    bool m_helpTextFitted = false; // on first showing
};

} // namespace stromarix::ui
