#include "FontWarmUp.h"

#include <system_error>

#ifdef STROMARIX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace stromarix::ui {

FontWarmUp::FontWarmUp()
{
#ifdef STROMARIX_HAVE_FONTCONFIG
    // fontconfig keeps one configuration per process and builds it once, so
    // Qt's own FcInit later finds it ready. Failure is Qt's to report.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads the configuration itself, as usual.
    }
#endif
}

FontWarmUp::~FontWarmUp()
{
    Join();
}

void FontWarmUp::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace stromarix::ui
