#pragma once

// The application object as the program starts it: deaf to the command line
// and with Qt's own texts (context menus, standard buttons) in Dutch.

#include <QApplication>
#include <QStringList>

#include <array>
#include <string>

namespace stromarix::ui {

namespace detail {

// Built before QApplication, which keeps a reference to the count and the
// array for its whole life.
struct ProgramNameOnly {
    explicit ProgramNameOnly(const char* programName);
    ProgramNameOnly(const ProgramNameOnly&) = delete;
    ProgramNameOnly& operator=(const ProgramNameOnly&) = delete;

    std::string name;
    int count = 1;
    std::array<char*, 2> values{};
};

} // namespace detail

// Where Qt's Dutch texts are looked for, in this order: a "translations"
// folder beside the program (where the Windows release ships them), then
// Qt's own translations folder.
QStringList TranslationFolders();

// Installs Qt's Dutch texts from the first folder that has them; false if
// none has (Qt's texts then stay English).
bool LoadQtTranslations(const QStringList& folders = TranslationFolders());

// The program takes no command line: Qt sees only the program's name, so
// its own options (-style, -stylesheet, -reverse, -platform ...) have no
// effect. The environment variables Qt reads still apply.
class TApplication final : private detail::ProgramNameOnly, public QApplication {
public:
    TApplication(int argc, char* argv[]);
};

} // namespace stromarix::ui
