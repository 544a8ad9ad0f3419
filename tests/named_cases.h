#pragma once

// The cases of a table-driven test carry a `name`: it names the test of each
// case, and it is what a failure shows of the case instead of its bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace stromarix::testkit {

template <typename Case>
concept NamedCase = requires(const Case& c)
{
    std::string_view(c.name);
};

// GoogleTest finds it by argument-dependent lookup, so the namespace that
// holds the cases says `using stromarix::testkit::PrintTo;`.
template <NamedCase Case> void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The last argument of INSTANTIATE_TEST_SUITE_P: each test named after its case.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};
inline constexpr CaseName caseName;

} // namespace stromarix::testkit
