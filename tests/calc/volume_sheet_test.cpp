/*
 * Spot-checks ScaleCell's rounding, then fills a sheet with arm totals, runs Distribute and
 * Calibrate in that order, and pins the pass count and two of the resulting cell texts.
 */
#include "stromarix/calculation.h"

#include <gtest/gtest.h>

using namespace stromarix;

TEST(Smoke, ScaleCellExamples)
{
    EXPECT_EQ(ScaleCell(7, 6, 99), 115);
    EXPECT_EQ(ScaleCell(100, 300, 100), 33);
    EXPECT_EQ(ScaleCell(5, 2, 1), 2);
    EXPECT_EQ(ScaleCell(7, 2, 1), 4);
    EXPECT_EQ(ScaleCell(-5, 2, 1), -2);
    EXPECT_EQ(ScaleCell(1, 6, 3), 0);
    EXPECT_EQ(ScaleCell(1, 6, 9), 2);
}

TEST(Smoke, CalibrateExample)
{
    VolumeSheet s;
    // Entries and exits balance: 400 + 300 + 200 + 100 equals 4 * 250.
    const int in[4] = {400, 300, 200, 100};
    for (Arm a : kArms) {
        s.Write(inCell(a), in[static_cast<int>(a)]);
        s.Write(outCell(a), 250);
    }
    Distribute(s);
    auto r = Calibrate(s);
    EXPECT_EQ(r.passes, 7);
    EXPECT_EQ(s.Text(Cell::EastRight), "115");
    EXPECT_EQ(s.Text(Cell::NorthLeft), "37");
}
