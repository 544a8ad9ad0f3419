#pragma once

// The program's message boxes: information, warning, and the error report
// for every error that ends an action.

#include <QString>

class QWidget;

#include <exception>
#include <optional>
#include <utility>

namespace stromarix::ui {

// The window every box belongs to: the program's main window, which
// registers itself when it is created (the first one to do so while it
// lives). A box shown while the info window is open belongs to that.
void SetBoxOwner(QWidget* window);

// Caption "Informatie", information icon, one OK button; gives back the
// code of the button pressed.
int ShowInformation(const QString& text);
// Caption "Attentie", warning icon, one OK button.
int ShowWarning(const QString& text);

// Whether the desktop's icon theme lacks every icon the boxes and the
// fields' menu would take from it; the boxes then leave the theme out.
bool IconThemeHasNoneOfOurs();

// The application title: the caption of the error report.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// An error's message as the report shows it: a full stop is added when the
// last character sorts after "." (a letter, a digit, "/", ":" ...), so a
// message already ending in ".", "!", ")", a quote or a blank stays as it is.
QString ErrorReportText(const QString& message);

// The error report: application title as caption, error icon, one OK button.
void ShowErrorReport(const QString& message);

// Runs one handler's work and gives back the message of whatever it threw,
// so that no exception reaches Qt's event loop.
template <typename Action> std::optional<QString> RunCaught(Action&& action) noexcept
{
    try {
        std::forward<Action>(action)();
        return std::nullopt;
    } catch (const std::exception& e) { // ConversionError, ArithmeticError and the rest
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Onbekende fout");
    }
}

// Runs one handler's work and shows the error report for whatever it threw.
template <typename Action> void RunReported(Action&& action) noexcept
{
    if (const std::optional<QString> error = RunCaught(std::forward<Action>(action)))
        ShowErrorReport(*error);
}

} // namespace stromarix::ui
