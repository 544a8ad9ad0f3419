// The application as the program starts it: Qt's own command-line options
// have no effect, its environment variables do, and its texts are Dutch.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "TApplication.h"

using namespace stromarix::ui;

namespace {

// What the test's main gave the application besides the program's name.
QStringList g_givenOptions;

QString Plain(QString text)
{
    // "&Kopiëren\tCtrl+C" as a user reads it.
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

} // namespace

class TestApplication final : public QObject {
    Q_OBJECT

private slots:
    void commandLineIgnored()
    {
        QVERIFY(g_givenOptions.contains(QStringLiteral("-reverse")));
        QCOMPARE(QCoreApplication::arguments().size(), 1);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(QApplication::style()->name().compare(QStringLiteral("Windows"),
                                                      Qt::CaseInsensitive) != 0);
        // The environment still chooses the platform, not "-platform".
        QCOMPARE(QGuiApplication::platformName(), qEnvironmentVariable("QT_QPA_PLATFORM"));
    }

    void contextMenuInDutch()
    {
        QLineEdit field(QStringLiteral("123"));
        field.selectAll();
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                texts.append(Plain(action->text()));
        for (const char* dutch : {"Ongedaan maken", "Kopiëren", "Alles selecteren"})
            QVERIFY2(texts.contains(QString::fromUtf8(dutch)), qPrintable(texts.join(", ")));
    }

    void translationFolders()
    {
        // Beside the program first: a release carries its own.
        const QStringList folders = TranslationFolders();
        QCOMPARE(folders.size(), 2);
        QCOMPARE(QDir(folders.at(0)),
                 QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/translations")));
        QCOMPARE(folders.at(1), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }

    void translationFoundInAnyFolder()
    {
        const QString shipped = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                    .filePath(QStringLiteral("qtbase_nl.qm"));
        QVERIFY2(QFile::exists(shipped), "Qt's Dutch translations are not installed");
        QTemporaryDir empty;
        QTemporaryDir beside;
        QVERIFY(empty.isValid() && beside.isValid());
        QVERIFY(QFile::copy(shipped, beside.filePath(QStringLiteral("qtbase_nl.qm"))));
        QVERIFY(!LoadQtTranslations({empty.path()}));
        QVERIFY(LoadQtTranslations({empty.path(), beside.path()}));
    }
};

int main(int argc, char* argv[])
{
    // Qt's own options, as a user might type them after the program's name.
    QTemporaryDir folder;
    const QByteArray styleSheet = folder.filePath(QStringLiteral("red.qss")).toLocal8Bit();
    {
        QFile file(QString::fromLocal8Bit(styleSheet));
        if (!file.open(QIODevice::WriteOnly) || file.write("QWidget { background: red; }") < 0)
            return 2;
    }
    std::vector<QByteArray> options{"-reverse", "-style",    "Windows", "-stylesheet",
                                    styleSheet, "-platform", "minimal", "-widgetcount"};
    std::vector<char*> given{argc > 0 ? argv[0] : nullptr};
    for (QByteArray& option : options) {
        given.push_back(option.data());
        g_givenOptions.append(QString::fromLocal8Bit(option));
    }
    given.push_back(nullptr);
    TApplication application(static_cast<int>(given.size() - 1), given.data());
    TestApplication test;
    // QTest reads its own options from the real command line.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
