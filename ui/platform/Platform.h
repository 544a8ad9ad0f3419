#pragma once

// The few things the program does differently on Windows, in one place:
// Platform_windows.cpp there, Platform_default.cpp elsewhere. Qt already
// gives the rest its Windows form: Qt::BusyCursor is the application-starting
// cursor and the message boxes show the system's own icons.

#include <QString>
#include <QStringList>

class QWidget;

#include <functional>

namespace stromarix::ui::platform {

// Asks the system's shell to open a web address in the user's browser, its
// window maximized where the system allows; the outcome is not used.
void OpenWebAddress(const QString& address);

// Tests take the address here instead of starting a browser; an empty
// function gives the shell back.
void SetWebAddressOpener(std::function<void(const QString&)> opener);

// The form font's families, the first one installed wins. "MS Sans Serif" is
// a bitmap font on Windows, which Qt does not draw there: its TrueType twin
// takes its place, or else Tahoma, the Windows face of the same build that
// Wine has too.
QStringList FormFontFamilies();

// Where none of FormFontFamilies is installed: a generic family the system
// itself resolves to a plain sans-serif face, or an empty text where it does
// not, and the program picks an installed face itself. (Qt on Windows
// resolves a family it does not know to the first one installed, which in a
// system with few fonts can be a mathematical face whose digits a field
// cannot show.)
QString GenericFormFamily();

// The shell's part of OpenWebAddress.
void ShellOpen(const QString& address);

// Tells the window manager that a window of fixed size can be neither
// resized nor maximized, where the window's flags and size limits do not
// already say so: under X11 Qt offers resizing in the window's Motif hints
// whatever its limits. Called once its native window exists.
void DeclareFixedSize(QWidget* window);

} // namespace stromarix::ui::platform
