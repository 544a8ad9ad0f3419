/*
 * Starts Qt with an argument list cut down to the program's name, then loads a Dutch catalogue for
 * Qt's own texts. The private base ProgramNameOnly is built before QApplication and destroyed
 * after it, so the count and array Qt refers to outlive it. Loading comes last because the
 * program's folder and the translator's parent both come from the application object.
 */
#include "TApplication.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace stromarix::ui {

namespace detail {

ProgramNameOnly::ProgramNameOnly(const char* programName)
    : name(programName && *programName ? programName : "stromarix")
{
    // Points into name, which must not change afterwards; values[1] stays null as the terminator
    // of the argument list.
    values[0] = name.data();
}

} // namespace detail

QStringList TranslationFolders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool LoadQtTranslations(const QStringList& folders)
{
    auto translator = std::make_unique<QTranslator>();
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    for (const QString& folder : folders) {
        // qtbase_nl.qm holds the widgets' texts; windeployqt merges the
        // modules it ships into one qt_nl.qm.
        for (const QString& catalog : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
            if (translator->load(dutch, catalog, QStringLiteral("_"), folder)) {
                // The application owns it from here on.
                translator->setParent(QCoreApplication::instance());
                QCoreApplication::installTranslator(translator.release());
                return true;
            }
        }
    }
    return false;
}

TApplication::TApplication(int argc, char* argv[])
    : detail::ProgramNameOnly(argc > 0 ? argv[0] : nullptr), QApplication(count, values.data())
{
    LoadQtTranslations();
}

} // namespace stromarix::ui
