#include "CharCodes.h"

namespace stromarix::ui {

namespace {
// volatile: the compiler must read it at run time and cannot fold the codes
// back into a string constant.
volatile int g_zero = 0;
} // namespace

int RuntimeZero() noexcept
{
    return g_zero;
}

} // namespace stromarix::ui
