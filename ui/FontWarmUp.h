#pragma once

#include <thread>

namespace stromarix::ui {

// Loads the system's font configuration on a second core while the
// application connects to the window system. Reading that configuration is
// the largest single cost of showing the first window, and the connection
// leaves the second core idle. Construct before QApplication, Join() after it
// and before the first widget measures text. Does nothing where the platform
// has no fontconfig.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void Join();

private:
    std::thread m_thread;
};

} // namespace stromarix::ui
