/*
 * Checks the CSV reader on texts with known results, and the field writer by its output and by
 * reading that output back. Texts go in through a source callback that can hand over a few bytes
 * at a time, so the same text meets the reader's buffer in different pieces. Each reading test
 * calls readHeader first, which also settles the separator, and then next on the same record until
 * the rows of interest are done. The later tests build inputs around kMaxRecordBytes to pin where
 * a record is cut and how reading resumes.
 */
#include "csv_io.h"
#include "csv_support.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace stromarix::batch;
using stromarix::batch::test::memorySource;

namespace {

using stromarix::testkit::PrintTo;

// One text and what reading it must give. The vectors records, lines and problems run in parallel,
// one entry per record with the header at index 0, so a new case must extend all three together.
struct ReadCase {
    const char* name;
    std::string text;
    char separator;
    std::vector<std::vector<std::string>> records; // header first
    std::vector<std::int64_t> lines;
    std::vector<CsvProblem> problems;
    // Counts blank rows of separators as well as empty lines. Cases that have neither leave it out
    // and get 0.
    std::int64_t emptyLines = 0;
};

class CsvRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvRead, GivesFieldsLinesAndProblems)
{
    const ReadCase& c = GetParam();
    // Block sizes of 1 and 2 put every state change on a buffer boundary.
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 16}) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The small buffer of 16 makes even these short texts cross its end. With the largest step
        // the source is limited only by the size the reader asks for.
        CsvReader reader(memorySource(c.text, step), 16);
        std::vector<std::vector<std::string>> records;
        std::vector<std::int64_t> lines;
        std::vector<CsvProblem> problems;
        CsvRecord r;
        // An input without a header leaves the three vectors empty, which is what the empty cases
        // expect. Otherwise the header is already in r, so the loop stores it before next refills
        // the same record.
        if (reader.readHeader(r)) {
            do {
                records.push_back(r.fields.strings());
                lines.push_back(r.line);
                problems.push_back(r.problem);
            } while (reader.next(r));
        }
        EXPECT_EQ(reader.separator(), c.separator);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(reader.emptyLines(), c.emptyLines);
        // Bytes that end up in no field count too: the byte order mark, line ends, quotes and
        // blank rows.
        EXPECT_EQ(reader.bytesRead(), c.text.size());
    }
}

constexpr CsvProblem kOk = CsvProblem::None;

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRead,
    ::testing::Values(
        ReadCase{"PlainLf", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}, {kOk, kOk}},
        ReadCase{"CrLfAndNoFinalLineEnd",
                 "a,b\r\n1,2\r\n3,4",
                 ',',
                 {{"a", "b"}, {"1", "2"}, {"3", "4"}},
                 {1, 2, 3},
                 {kOk, kOk, kOk}},
        ReadCase{"LoneCr", "a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}, {kOk, kOk}},
        ReadCase{"BomAndSemicolon",
                 "\xEF\xBB\xBF"
                 "a;b\n1,5;2\n",
                 ';',
                 {{"a", "b"}, {"1,5", "2"}},
                 {1, 2},
                 {kOk, kOk}},
        ReadCase{"MoreSemicolonsThanCommas",
                 "a,x;b;c\n1;2;3\n",
                 ';',
                 {{"a,x", "b", "c"}, {"1", "2", "3"}},
                 {1, 2},
                 {kOk, kOk}},
        ReadCase{"QuotedSemicolonsDoNotCount",
                 "\"a;b;c\",d\n1,2\n",
                 ',',
                 {{"a;b;c", "d"}, {"1", "2"}},
                 {1, 2},
                 {kOk, kOk}},
        ReadCase{"QuotesSeparatorsAndDoubledQuotes",
                 "a,b,c\n\"x,y\",\"say \"\"hi\"\"\",\"\"\n",
                 ',',
                 {{"a", "b", "c"}, {"x,y", "say \"hi\"", ""}},
                 {1, 2},
                 {kOk, kOk}},
        ReadCase{"NewlinesInsideQuotesCountAsLines",
                 "a,b\n\"1\n2\r\n3\",x\n4,y\n",
                 ',',
                 {{"a", "b"}, {"1\n2\r\n3", "x"}, {"4", "y"}},
                 {1, 2, 5},
                 {kOk, kOk, kOk}},
        ReadCase{"EmptyFieldsAndTrailingSeparator",
                 "a,b,c\n,1,\n1,,\n",
                 ',',
                 {{"a", "b", "c"}, {"", "1", ""}, {"1", "", ""}},
                 {1, 2, 3},
                 {kOk, kOk, kOk}},
        // Spreadsheets write a blank row as separators alone: passed over
        // and counted as an empty line is. Quoted empty fields are a row.
        ReadCase{"BlankRowsArePassedOverButCounted",
                 "a;b;c\r\n;;\r\n1;2;3\r\n;;\r\n\"\";;\r\n;;",
                 ';',
                 {{"a", "b", "c"}, {"1", "2", "3"}, {"", "", ""}},
                 {1, 3, 5},
                 {kOk, kOk, kOk},
                 3},
        ReadCase{"EmptyLinesArePassedOverButCounted",
                 "a\n\n1\r\n\r\n2\n\n",
                 ',',
                 {{"a"}, {"1"}, {"2"}},
                 {1, 3, 5},
                 {kOk, kOk, kOk},
                 3},
        ReadCase{"QuoteInsideUnquotedFieldIsText",
                 "a,b\n1\"2,3\n",
                 ',',
                 {{"a", "b"}, {"1\"2", "3"}},
                 {1, 2},
                 {kOk, kOk}},
        ReadCase{"TextAfterClosingQuote",
                 "a,b\n\"1\"2,3\n4,5\n",
                 ',',
                 {{"a", "b"}, {"12", "3"}, {"4", "5"}},
                 {1, 2, 3},
                 {kOk, CsvProblem::TextAfterQuote, kOk}},
        ReadCase{"UnterminatedQuoteRunsToTheEnd",
                 "a,b\n1,2\n\"3,4\n5,6\n",
                 ',',
                 {{"a", "b"}, {"1", "2"}, {"3,4\n5,6\n"}},
                 {1, 2, 3},
                 {kOk, kOk, CsvProblem::UnterminatedQuote}},
        ReadCase{"EmptyInput", "", ',', {}, {}, {}},
        ReadCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", ',', {}, {}, {}}),
    stromarix::testkit::caseName);

// The cut record is still returned, marked TooLong, and the rest of its line must be dropped:
// otherwise the leftover x's would come back as a record before "2,3".
TEST(CsvReader, RecordLongerThanTheBoundIsCutAndTheNextOneReadWhole)
{
    std::string text = "a,b\n";
    text += std::string(CsvReader::kMaxRecordBytes + 100, 'x') + ",1\n";
    text += "2,3\n";
    CsvReader reader(memorySource(text, 4096));
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.problem, CsvProblem::TooLong);
    ASSERT_FALSE(r.fields.empty());
    EXPECT_LE(r.fields[0].size(), CsvReader::kMaxRecordBytes);
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.problem, CsvProblem::None);
    EXPECT_EQ(r.fields.strings(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(r.line, 3);
}

// Both problems apply here, a field over the bound and a quote that does not close, and the second
// is the one to report. Looking for the closing quote uses up the input, so no further record
// follows.
TEST(CsvReader, UnterminatedQuoteIsReportedRatherThanTheLengthItRunsTo)
{
    std::string text = "a,b\n\"" + std::string(CsvReader::kMaxRecordBytes + 10, 'x');
    CsvReader reader(memorySource(text, 4096));
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.problem, CsvProblem::UnterminatedQuote);
    EXPECT_FALSE(reader.next(r));
}

// The long row is separators alone, yet it comes back as a TooLong record and is not passed over
// as blank.
TEST(CsvReader, FloodOfSeparatorsIsBoundedToo)
{
    std::string text = "a\n" + std::string(CsvReader::kMaxRecordBytes + 10, ',') + "\n1\n";
    CsvReader reader(memorySource(text));
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.problem, CsvProblem::TooLong);
    // A record with n separators has n + 1 fields, hence the 1 on top of the bound.
    EXPECT_LE(r.fields.size(), CsvReader::kMaxRecordBytes + 1);
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.fields.strings(), std::vector<std::string>{"1"});
}

// The bound is in bytes: many short fields within it are no problem.
TEST(CsvReader, ManyFieldsWithinTheBoundAreRead)
{
    // One digit and kMaxRecordBytes - 2 separators make kMaxRecordBytes - 1 bytes and as many
    // fields, just within the bound. The leading 1 keeps the row from being passed over as blank.
    const std::string row = "1" + std::string(CsvReader::kMaxRecordBytes - 2, ';');
    CsvReader reader(memorySource(row + "\n" + row + "\n"));
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    EXPECT_EQ(r.problem, CsvProblem::None);
    EXPECT_EQ(r.fields.size(), CsvReader::kMaxRecordBytes - 1);
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.problem, CsvProblem::None);
    EXPECT_EQ(r.fields.size(), CsvReader::kMaxRecordBytes - 1);
}

// A header without a line end from an endless source stops at the bound
// instead of reading on.
TEST(CsvReader, HeaderStopsAtTheBoundOnAnEndlessInput)
{
    // Counts the bytes handed out. The source captures it by reference, so the total can be read
    // here after the reader has called it.
    std::size_t given = 0;
    CsvReader reader([&given](char* buffer, std::size_t size) {
        // Zero bytes hold no line end, and the source does not return 0, so neither a line end nor
        // the end of input can stop the header.
        std::fill(buffer, buffer + size, '\0');
        given += size;
        return size;
    });
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    EXPECT_EQ(r.problem, CsvProblem::TooLong);
    EXPECT_LT(given, 4 * CsvReader::kMaxRecordBytes);
}

// A record is plain, and its fields are written as they stand, only when no
// field held a quote; the fields and their span are the same either way.
TEST(CsvReader, RecordsWithoutQuotesArePlain)
{
    const std::string text = "a;b;c\n"
                             "1;2,5;x y\n"
                             "1;\"2;5\";x\n"
                             "1;2\"5;x\n"
                             "1;\"\";x\n";
    // One entry per data row, in the order of the text. The third row is not plain although its
    // quote is ordinary text inside an unquoted field: holding a quote is enough.
    const std::vector<bool> plain{true, false, false, false};
    for (std::size_t step : {std::size_t{1}, std::size_t{1} << 16}) {
        CsvReader reader(memorySource(text, step), 16);
        CsvRecord r;
        ASSERT_TRUE(reader.readHeader(r));
        EXPECT_TRUE(r.fields.plain());
        for (const bool expected : plain) {
            ASSERT_TRUE(reader.next(r));
            EXPECT_EQ(r.fields.plain(), expected) << r.line;
            ASSERT_EQ(r.fields.size(), 3u);
            // The span covers fields 0 to 2 inclusive, joined by the separator with the enclosing
            // quotes gone: the row 1;"2;5";x gives 1;2;5;x.
            EXPECT_EQ(r.fields.span(0, 2), std::string(r.fields[0]) + ';' +
                                               std::string(r.fields[1]) + ';' +
                                               std::string(r.fields[2]));
        }
    }
}

// The header is 200 names and "last", 201 fields that far exceed the buffer of 16. The data row
// has only two fields and comes back with two: the reader does not fill it up to the header's
// width.
TEST(CsvReader, HeaderLongerThanTheBufferStillDecidesTheSeparator)
{
    std::string header;
    for (int i = 0; i < 200; ++i)
        header += "column" + std::to_string(i) + ";";
    header += "last";
    CsvReader reader(memorySource(header + "\n1;2\n", 7), 16);
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    EXPECT_EQ(reader.separator(), ';');
    EXPECT_EQ(r.fields.size(), 201u);
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.fields.strings(), (std::vector<std::string>{"1", "2"}));
}

// The parameter is the separator, used for both writing and reading.
class CsvWriteRead : public ::testing::TestWithParam<char> {};

TEST_P(CsvWriteRead, WrittenFieldsReadBackUnchanged)
{
    const char sep = GetParam();
    const std::vector<std::string> values{
        "plain",     "",           " blanks ",   "a,b",        "a;b",        "\"",
        "say \"x\"", "two\nlines", "cr\rlf\r\n", "\"quoted\"", "trailing\"",
    };
    // The reader takes its separator from the header, so the header must hold the one under test
    // and no other.
    std::string text = std::string("h") + sep + "i\n"; // fixes the separator
    // Each value is written twice, so that it stands once before a separator and once before the
    // line end.
    for (const std::string& v : values) {
        appendField(text, v, sep);
        text += sep;
        appendField(text, v, sep);
        text += "\r\n";
    }
    CsvReader reader(memorySource(text, 3));
    CsvRecord r;
    ASSERT_TRUE(reader.readHeader(r));
    for (const std::string& v : values) {
        if (v.empty())
            continue; // separators alone: a blank row, passed over
        ASSERT_TRUE(reader.next(r)) << v;
        EXPECT_EQ(r.problem, CsvProblem::None) << v;
        EXPECT_EQ(r.fields.strings(), (std::vector<std::string>{v, v}));
    }
    // A value broken at one of its own line ends would leave an extra record here.
    EXPECT_FALSE(reader.next(r));
}

INSTANTIATE_TEST_SUITE_P(Separators, CsvWriteRead, ::testing::Values(',', ';'),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // separator itself cannot be the name.
                             return std::string(info.param == ',' ? "Comma" : "Semicolon");
                         });

// A comma needs no quotes in a semicolon file, a semicolon there does, and a quote is doubled
// inside quotes: a"b becomes "a""b". The bars only keep the three results apart in one string,
// since appendField adds to what is there.
TEST(CsvWriter, QuotesOnlyWhatNeedsIt)
{
    std::string out;
    appendField(out, "a,b", ';');
    out += '|';
    appendField(out, "a;b", ';');
    out += '|';
    appendField(out, "a\"b", ',');
    EXPECT_EQ(out, "a,b|\"a;b\"|\"a\"\"b\"");
}

} // namespace
