// The ordered pipeline on its own: order, bounds on what waits, failures;
// and the chunks the batch run sends through it.

#include "batch.h"
#include "csv_support.h"
#include "pipeline.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <pthread.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace stromarix::batch;

namespace {

using stromarix::testkit::PrintTo;

struct Item {
    int number = 0;
    int result = 0;
};

class PipelineOrder : public ::testing::TestWithParam<int> {};

// Workers that finish out of order (later items are quicker) still give the
// writer every item once, in reading order.
TEST_P(PipelineOrder, WritesEveryItemInReadingOrder)
{
    PipelineLimits limits;
    limits.workers = GetParam();
    limits.items = 6;
    constexpr int kItems = 300;
    int next = 0;
    std::vector<int> written;
    runOrdered<Item>(
        limits,
        [&](const std::stop_token&) -> std::optional<Item> {
            if (next == kItems)
                return std::nullopt;
            return Item{next++, 0};
        },
        [](const Item&) { return std::uint64_t{1}; },
        [](Item& item, const std::stop_token&) {
            std::this_thread::sleep_for(std::chrono::microseconds((kItems - item.number) % 7 * 50));
            item.result = item.number * 3;
        },
        [&](Item& item) {
            EXPECT_EQ(item.result, item.number * 3);
            written.push_back(item.number);
        });
    std::vector<int> expected(kItems);
    for (int i = 0; i < kItems; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Workers, PipelineOrder, ::testing::Values(1, 2, 5, 64),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

struct BoundCase {
    const char* name;
    std::size_t items;
    std::uint64_t bytes;
    std::uint64_t weight;
    int boundRead; // items read while the first one is held up: the bound, no fewer, no more
};

class PipelineBound : public ::testing::TestWithParam<BoundCase> {};

// While the first item is held up, the reader stops at the bound instead of
// reading on: the rest would only wait behind the first.
TEST_P(PipelineBound, SlowFirstItemHoldsBackTheReader)
{
    const BoundCase& c = GetParam();
    PipelineLimits limits;
    limits.workers = 16;
    limits.items = c.items;
    limits.bytes = c.bytes;
    std::atomic<int> read{0};
    int readWhileHeld = -1;
    int written = 0;
    runOrdered<Item>(
        limits,
        [&](const std::stop_token&) -> std::optional<Item> {
            if (read == 10000)
                return std::nullopt;
            return Item{read++, 0};
        },
        [&](const Item&) { return c.weight; },
        [&](Item& item, const std::stop_token&) {
            if (item.number == 0) {
                // Time enough for an unbounded reader to get far ahead.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                readWhileHeld = read;
            }
        },
        [&](Item&) { ++written; });
    // The reader goes ahead up to the bound, and stops there.
    EXPECT_EQ(readWhileHeld, c.boundRead);
    EXPECT_EQ(written, 10000);
}

INSTANTIATE_TEST_SUITE_P(Limits, PipelineBound,
                         ::testing::Values(BoundCase{"ByCount", 8, std::uint64_t{1} << 40, 1, 8},
                                           // 100-byte items against 1000 bytes: the tenth fills it,
                                           // an eleventh may not start.
                                           BoundCase{"ByBytes", 1000, 1000, 100, 10},
                                           // One item heavier than the whole bound still goes
                                           // through, but alone.
                                           BoundCase{"HeavyItemAlone", 1000, 1000, 5000, 1}),
                         stromarix::testkit::caseName);

enum class Stage { Read, Work, Write };

class PipelineFailure : public ::testing::TestWithParam<std::tuple<Stage, int>> {};

// A failure in any stage leaves runOrdered as itself, with every thread
// ended, and nothing written after the failing item.
TEST_P(PipelineFailure, EndsTheRunWithTheFirstError)
{
    const auto [stage, workers] = GetParam();
    PipelineLimits limits;
    limits.workers = workers;
    int next = 0;
    int lastWritten = -1;
    auto failAt = [stage](Stage here, int number) {
        if (here == stage && number == 50)
            throw std::runtime_error("item 50");
    };
    try {
        runOrdered<Item>(
            limits,
            [&](const std::stop_token&) -> std::optional<Item> {
                failAt(Stage::Read, next);
                return Item{next++, 0};
            },
            [](const Item&) { return std::uint64_t{1}; },
            [&](Item& item, const std::stop_token&) { failAt(Stage::Work, item.number); },
            [&](Item& item) {
                failAt(Stage::Write, item.number);
                lastWritten = item.number;
            });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 50");
    }
    EXPECT_LE(lastWritten, 49);
    if (workers == 1) {
        EXPECT_EQ(lastWritten, 49);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, PipelineFailure,
                         ::testing::Combine(::testing::Values(Stage::Read, Stage::Work,
                                                              Stage::Write),
                                            ::testing::Values(1, 3)),
                         [](const auto& info) {
                             const Stage stage = std::get<0>(info.param);
                             return std::string(stage == Stage::Read   ? "Read"
                                                : stage == Stage::Work ? "Work"
                                                                       : "Write") +
                                    "_j" + std::to_string(std::get<1>(info.param));
                         });

// A worker deep in a long item hears that the run has failed elsewhere.
TEST(Pipeline, LongWorkIsToldToStop)
{
    PipelineLimits limits;
    limits.workers = 2;
    int next = 0;
    std::atomic<int> working{0};
    std::atomic<bool> stopSeen{false};
    EXPECT_THROW(runOrdered<Item>(
                     limits,
                     [&](const std::stop_token&) -> std::optional<Item> {
                         if (next == 2) {
                             while (working < 2)
                                 std::this_thread::yield();
                             throw std::runtime_error("read error");
                         }
                         return Item{next++, 0};
                     },
                     [](const Item&) { return std::uint64_t{1}; },
                     [&](Item&, const std::stop_token& stop) {
                         ++working;
                         // Would run for a minute without the stop.
                         for (int i = 0; i < 60000 && !stop.stop_requested(); ++i)
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         stopSeen = stopSeen || stop.stop_requested();
                     },
                     [](Item&) {}),
                 std::runtime_error);
    EXPECT_TRUE(stopSeen);
}

// A reader waiting for input that never comes (a pipe kept open) is told
// to stop when the writer fails, instead of holding the run until the input
// ends.
TEST(Pipeline, ReaderWaitingForInputHearsAFailedWrite)
{
    PipelineLimits limits;
    limits.workers = 2;
    int next = 0;
    std::atomic<bool> readerWaiting{false};
    bool readerStopped = false;
    EXPECT_THROW(runOrdered<Item>(
                     limits,
                     [&](const std::stop_token& stop) -> std::optional<Item> {
                         if (next == 0)
                             return Item{next++, 0};
                         // Blocks until stopped, as a read from a silent pipe.
                         // (Polled: a wait on the stop token itself can miss
                         // its wake-up with MinGW-w64's threads.)
                         readerWaiting = true;
                         while (!stop.stop_requested())
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         readerStopped = true;
                         throw std::runtime_error("read interrupted");
                     },
                     [](const Item&) { return std::uint64_t{1}; },
                     [](Item&, const std::stop_token&) {},
                     [&](Item&) {
                         while (!readerWaiting)
                             std::this_thread::yield();
                         throw std::runtime_error("disk full");
                     }),
                 std::runtime_error);
    EXPECT_TRUE(readerStopped);
}

#ifdef __GLIBC__
// When the system cannot start a single thread, the run goes on, on the
// calling thread, instead of failing or ending the process.
TEST(Pipeline, NoThreadToSpareStillRunsEveryItem)
{
    pthread_attr_t defaults;
    ASSERT_EQ(::pthread_getattr_default_np(&defaults), 0);
    pthread_attr_t huge;
    ::pthread_attr_init(&huge);
    // A stack larger than the address space: no thread can start.
    ASSERT_EQ(::pthread_attr_setstacksize(&huge, std::size_t{1} << 48), 0);
    ASSERT_EQ(::pthread_setattr_default_np(&huge), 0);
    bool threadStarted = true;
    try {
        std::thread probe([] {});
        probe.join();
    } catch (const std::system_error&) {
        threadStarted = false;
    }
    PipelineLimits limits;
    limits.workers = 4;
    int next = 0;
    std::vector<int> written;
    try {
        runOrdered<Item>(
            limits,
            [&](const std::stop_token&) -> std::optional<Item> {
                if (next == 100)
                    return std::nullopt;
                return Item{next++, 0};
            },
            [](const Item&) { return std::uint64_t{1}; },
            [](Item& item, const std::stop_token&) { item.result = item.number + 1; },
            [&](Item& item) { written.push_back(item.result); });
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    ::pthread_setattr_default_np(&defaults);
    ::pthread_attr_destroy(&huge);
    ::pthread_attr_destroy(&defaults);
    EXPECT_FALSE(threadStarted); // the case this test is about
    ASSERT_EQ(written.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(written[static_cast<std::size_t>(i)], i + 1);
}
#endif // glibc's default thread attributes make every start fail

TEST(Pipeline, RunningWorkersStayWithinTheCores)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(runningWorkers(1), 1);
    EXPECT_EQ(runningWorkers(0), 1);
    EXPECT_EQ(runningWorkers(cores), cores);
    EXPECT_EQ(runningWorkers(1024), cores);
}

// Records the largest single write: one chunk's output.
class LargestWrite final : public Sink {
public:
    void write(std::string_view data) override
    {
        largest = std::max(largest, data.size());
        lines += static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n'));
    }
    std::size_t largest = 0;
    std::size_t lines = 0;
};

class BatchChunks : public ::testing::TestWithParam<int> {};

// A chunk is weighed by what it will write, not only by what it read: short
// rows in error under a wide header are padded to the header's width, and
// thousands of them must not gather in one chunk.
TEST_P(BatchChunks, OutputOfAChunkStaysNearTheChunkBound)
{
    constexpr int kColumns = 10000;
    constexpr int kRows = 5000;
    std::string text = "EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut";
    for (int i = 0; i < kColumns; ++i)
        text += ",c" + std::to_string(i);
    text += "\n";
    for (int i = 0; i < kRows; ++i)
        text += "1,2\n"; // too few fields: an error row, as wide as the header
    CsvReader reader(test::memorySource(std::move(text)));
    LargestWrite sink;
    BatchOptions options;
    options.workers = GetParam();
    const Summary summary = runBatch(reader, sink, options);
    EXPECT_EQ(summary.errors, kRows);
    EXPECT_EQ(sink.lines, std::size_t{kRows} + 1);
    // 1 MiB a chunk, give or take a row (some 10 kB here); all rows in one
    // chunk would write 50 MB.
    EXPECT_LE(sink.largest, std::size_t{2} << 20);
}

INSTANTIATE_TEST_SUITE_P(Workers, BatchChunks, ::testing::Values(1, 2),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

} // namespace
