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

// A counted row estimated by the run's own steps with the weights tried.
// East enters 120 and the three other arms take 40 each; nothing else moves.
// Spread by exit times weight, 1,1,1 gives 40, 40, 40 and 1,4,1 gives
// 120 * 40 / 240 = 20, 120 * 160 / 240 = 80 and 20; "Kalibreren" brings
// any start back to the exits, 40 each. The counts are 20, 80, 20: against
// 40, 40, 40 the GEH are 3.65, 5.16 and 3.65.
CountedRow eastToAll()
{
    CountedRow row;
    auto set = [&row](Cell c, std::int32_t v) {
        row.volumes[static_cast<std::size_t>(index(c))] = v;
    };
    set(Cell::EastIn, 120);
    set(Cell::NorthOut, 40);
    set(Cell::WestOut, 40);
    set(Cell::SouthOut, 40);
    // The row's own weights are not the ones tried.
    row.plan.weights = *TurnWeights::from({Decimal{1, 0}, Decimal{4, 0}, Decimal{1, 0}});
    for (const auto& [cell, count] :
         {std::pair{Cell::EastRight, 20.0}, std::pair{Cell::EastStraight, 80.0},
          std::pair{Cell::EastLeft, 20.0}}) {
        row.counts[movementIndex(cell)] = count;
        row.counted |= static_cast<std::uint16_t>(1u << movementIndex(cell));
    }
    // Estimated 0 and counted 0 would be under the limit; it is not counted.
    row.counts[movementIndex(Cell::NorthLeft)] = 0;
    return row;
}

// A row that no weights can estimate: its East shares are all 0 while East
// enters 10. Its counts agree with nothing, and add nothing.
CountedRow unusable()
{
    CountedRow row;
    row.volumes[static_cast<std::size_t>(index(Cell::EastIn))] = 10;
    row.volumes[static_cast<std::size_t>(index(Cell::SouthOut))] = 10;
    row.plan.arms[0] = ArmStart::Shares;
    row.counts[movementIndex(Cell::EastLeft)] = 10;
    row.counted = static_cast<std::uint16_t>(1u << movementIndex(Cell::EastLeft));
    return row;
}

struct UnderCase {
    const char* name;
    std::int64_t straight; // weights 1,straight,1
    bool firstOnly;
    std::int64_t under;
};

class CountUnderLimit : public ::testing::TestWithParam<UnderCase> {};

TEST_P(CountUnderLimit, CountsTheMovementsTheWeightsEstimateWithinGehFive)
{
    const UnderCase& c = GetParam();
    const std::vector<CountedRow> rows{eastToAll(), unusable(), eastToAll()};
    RowOptions options;
    options.distributeOnly = c.firstOnly;
    const TurnWeights weights =
        *TurnWeights::from({Decimal{1, 0}, Decimal{c.straight, 0}, Decimal{1, 0}});
    std::int64_t under = 0;
    for (const CountedRow& row : rows)
        under += tallyCountedRow(row, weights, options).under;
    EXPECT_EQ(under, 2 * c.under);
}

INSTANTIATE_TEST_SUITE_P(Weights, CountUnderLimit,
                         ::testing::Values(UnderCase{"ToedelenOnly", 1, true, 2},
                                           UnderCase{"StraightWeightFourOnly", 4, true, 3},
                                           UnderCase{"CalibratedToTheExits", 4, false, 2}),
                         stromarix::testkit::caseName);

TEST(CountUnderLimit, ARowInErrorCountsNothing)
{
    const GehTally t = tallyCountedRow(unusable(), TurnWeights{}, {});
    EXPECT_EQ(t.counted, 0);
    EXPECT_EQ(t.under, 0);
}

} // namespace
