// Stromarix: the crossroads window and its info window.
#include <QApplication>

#include "FontWarmUp.h"
#include "HelpUnit.h"
#include "HoofdUnit.h"

int main(int argc, char* argv[])
{
    stromarix::ui::FontWarmUp fontWarmUp;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.stromarix.Stromarix"));
    fontWarmUp.Join();

    int result = 0;
    {
        // The info window copies texts the main window sets: create it second.
        stromarix::ui::THoofdForm hoofdForm;
        stromarix::ui::THelpForm helpForm(&hoofdForm);
        hoofdForm.SetHelpForm(&helpForm);
        hoofdForm.show();
        result = QApplication::exec();
    }
    stromarix::ui::ReleaseProgramTexts();
    return result;
}
