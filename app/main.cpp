// Stromarix: the crossroads window and its info window.
#include "FontWarmUp.h"
#include "HelpUnit.h"
#include "HoofdUnit.h"
#include "TApplication.h"

int main(int argc, char* argv[])
{
    stromarix::ui::FontWarmUp fontWarmUp;
    // Qt sees no command line and speaks Dutch.
    stromarix::ui::TApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.stromarix.Stromarix"));
    fontWarmUp.Join();

    int result = 0;
    {
        // Both windows at start, the info window second and owned by the main
        // window; the texts they share come into being on first use.
        stromarix::ui::THoofdForm hoofdForm;
        stromarix::ui::THelpForm helpForm(&hoofdForm);
        hoofdForm.SetHelpForm(&helpForm);
        hoofdForm.show();
        result = QApplication::exec();
    }
    stromarix::ui::ReleaseProgramTexts();
    return result;
}
