#include "Berichten.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace stromarix::ui {

namespace {

// The boxes take a zero-terminated copy of the text: anything after an
// embedded NUL is not shown.
QString ZeroTerminated(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? text : text.left(end);
}

QPointer<QWidget>& BoxOwnerStore()
{
    static QPointer<QWidget> owner;
    return owner;
}

QWidget* BoxOwner()
{
    // Not the active window: right after another box closed, there is none
    // until the window system has activated the main window again.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* owner = BoxOwnerStore())
        return owner;
    return QApplication::activeWindow();
}

// Qt looks for a box's icons in the desktop's icon theme at every box and
// remembers none it did not find: where the theme has none of them (a bare
// system, a sparse desktop), each box cost milliseconds of file lookups
// before Qt fell back on pictures of its own. There, and only there, the
// theme is left out from the first box on, and the boxes look as they did.
void LeaveOutAThemeWithoutOurIcons()
{
    static const bool looked = [] {
        if (IconThemeHasNoneOfOurs())
            QIcon::setThemeSearchPaths({QStringLiteral(":/no-icon-theme")});
        return true;
    }();
    (void)looked;
}

int ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    LeaveOutAThemeWithoutOurIcons();
    // Over its owner, with its icon; the owner is active again afterwards.
    const QPointer<QWidget> owner = BoxOwner();
    QMessageBox box(icon, caption, ZeroTerminated(text), QMessageBox::Ok, owner.data());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const int button = box.exec();
    if (owner && owner->isVisible())
        owner->activateWindow();
    return button;
}

} // namespace

bool IconThemeHasNoneOfOurs()
{
    // The boxes' icons, and one of the fields' menu, which goes with the
    // others there.
    for (const char* name : {"dialog-warning", "dialog-information", "dialog-error", "edit-copy"})
        if (QIcon::hasThemeIcon(QLatin1String(name)))
            return false;
    return true;
}

void SetBoxOwner(QWidget* window)
{
    QPointer<QWidget>& owner = BoxOwnerStore();
    if (!owner)
        owner = window;
}

int ShowInformation(const QString& text)
{
    return ShowBox(QMessageBox::Information, QStringLiteral("Informatie"), text);
}

int ShowWarning(const QString& text)
{
    return ShowBox(QMessageBox::Warning, QStringLiteral("Attentie"), text);
}

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

void SetApplicationTitle(const QString& title)
{
    // Not the display name: Qt would append that to every window caption.
    QCoreApplication::setApplicationName(title);
}

QString ErrorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + QChar(u'.');
    return message;
}

void ShowErrorReport(const QString& message)
{
    ShowBox(QMessageBox::Critical, ApplicationTitle(), ErrorReportText(message));
}

} // namespace stromarix::ui
