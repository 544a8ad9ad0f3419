// Learning the straight weight against the run itself: for every candidate
// k, what learning counts is what the run's summary says with
// --turn-weights 1,k,1, on rows that go wrong in every way a row can.

#include "batch.h"
#include "csv_support.h"
#include "learn.h"
#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::batch;
using stromarix::batch::test::memorySource;

namespace {

using stromarix::testkit::PrintTo;

class Discard final : public Sink {
public:
    void write(std::string_view) override {}
};

const std::string kCounts = "EastRightCount,EastStraightCount,EastLeftCount,SouthRightCount,"
                            "SouthStraightCount,SouthLeftCount,WestRightCount,"
                            "WestStraightCount,WestLeftCount,NorthRightCount,"
                            "NorthStraightCount,NorthLeftCount";
const std::string kHeader = "id,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut,"
                            "EastRight,EastStraight,EastLeft,EastRightShare,EastStraightShare,"
                            "EastLeftShare," +
                            kCounts + "\n";
// Two rows that every file has: they make the candidates differ.
const std::string kGoodRows = "a,100,200,300,400,250,250,250,250,,,,,,,10,60,30,20,120,60,"
                              "40,200,60,30,300,70\n"
                              "b,120,180,260,440,300,200,300,200,,,,,,,5,90,25,30,100,50,"
                              "70,150,40,80,280,80\n";

struct LearnCase {
    const char* name;
    std::string rows;
    bool distributeOnly;
};

class LearningCountsAsTheRun : public ::testing::TestWithParam<LearnCase> {};

TEST_P(LearningCountsAsTheRun, ForEveryCandidate)
{
    const LearnCase& c = GetParam();
    const std::string text = kHeader + kGoodRows + c.rows;
    RowOptions row;
    row.distributeOnly = c.distributeOnly;
    row.columns.startColumn = true;
    CsvReader first(memorySource(text));
    const Layout layout = readLayout(first, row.columns);
    const LearnedWeight learned = learnStraightWeight(first, layout, row, 2);
    ASSERT_EQ(learned.candidates.size(), straightWeightCandidates().size());
    for (std::size_t i = 0; i < learned.candidates.size(); ++i) {
        BatchOptions b;
        b.row = row;
        b.row.weights = straightWeights(learned.candidates[i]);
        b.row.weightsText = "1,k,1";
        CsvReader reader(memorySource(text));
        Discard sink;
        const Summary s = runBatch(reader, sink, b);
        EXPECT_EQ(learned.tallies[i].under, s.geh.under) << "candidate " << i;
        EXPECT_EQ(learned.tallies[i].counted, s.geh.counted) << "candidate " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LearningCountsAsTheRun,
    ::testing::Values(
        LearnCase{"GoodRowsAlone", "", false},
        // Replaced by the first estimate, so the run estimates the row.
        LearnCase{"BadMovementTextDistributed",
                  "c,100,200,300,400,250,250,250,250,abc,,,,,,10,60,30,20,120,60,40,200,"
                  "60,30,300,70\n",
                  true},
        // Kept, so the row ends in error.
        LearnCase{"BadMovementTextCalibrated",
                  "c,100,200,300,400,250,250,250,250,abc,,,,,,10,60,30,20,120,60,40,200,"
                  "60,30,300,70\n",
                  false},
        // Shares that cannot split the entry, and typed movements into an
        // exit of 0: both rows end in error.
        LearnCase{"ErrorRows",
                  "c,100,200,300,400,250,250,250,250,,,,0,0,0,10,60,30,20,120,60,40,200,60,"
                  "30,300,70\n"
                  "d,100,200,300,400,250,250,250,0,50,30,20,,,,10,60,30,20,120,60,40,200,60,"
                  "30,300,70\n",
                  false},
        LearnCase{"ErrorRowsDistributed",
                  "c,100,200,300,400,250,250,250,250,,,,0,0,0,10,60,30,20,120,60,40,200,60,"
                  "30,300,70\n",
                  true},
        // Negative totals give negative estimates: against a count of 0
        // there is no GEH.
        LearnCase{"UndefinedGeh",
                  "c,-100,200,300,400,250,250,250,250,,,,,,,0,0,0,20,120,60,40,200,60,30,"
                  "300,70\n"
                  "d,100,200,300,400,-250,250,250,250,,,,,,,10,60,30,0,120,60,0,200,60,0,"
                  "300,70\n",
                  false},
        LearnCase{"UndefinedGehDistributed",
                  "c,-100,200,300,400,250,250,250,250,,,,,,,0,0,0,20,120,60,40,200,60,30,"
                  "300,70\n",
                  true}),
    stromarix::testkit::caseName);

// Counts on every row, and every row in error: nothing was learned.
TEST(Learning, EveryCountedRowInErrorLearnsNothing)
{
    const std::string text =
        kHeader +
        "c,100,200,300,400,250,250,250,250,,,,0,0,0,10,60,30,20,120,60,40,200,60,30,300,70\n"
        "d,100,200,300,400,250,250,250,0,50,30,20,,,,10,60,30,20,120,60,40,200,60,30,300,70\n";
    RowOptions row;
    row.columns.startColumn = true;
    CsvReader reader(memorySource(text));
    const Layout layout = readLayout(reader, row.columns);
    const LearnedWeight learned = learnStraightWeight(reader, layout, row, 1);
    EXPECT_EQ(learned.rows, 2);
    EXPECT_FALSE(learned.chosen.has_value());
    EXPECT_EQ(learned.k().units, 3000);
}

} // namespace
