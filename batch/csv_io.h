#pragma once

// A streaming reader and a writer for comma- or semicolon-separated text as
// RFC 4180 describes it, with the allowances spreadsheets need: a UTF-8
// byte-order mark, LF, CRLF or lone CR line ends, and a separator told from
// the header row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stromarix::batch {

// Why a record could not be read as it stands. The record is still returned,
// with what could be made of it, so that the caller can report it in place.
enum class CsvProblem : std::uint8_t {
    None,
    UnterminatedQuote, // the input ended inside a quoted field
    TextAfterQuote,    // a closing quote followed by something other than a separator
    TooLong,           // longer than CsvReader::kMaxRecordBytes; the rest was dropped
};

std::string_view describe(CsvProblem problem) noexcept;

// A record's fields: their text one after the other with a separator
// between each two, and where each ends; so a record costs an allocation or
// two rather than one string per field, and plain fields are copied in one go.
class CsvFields {
public:
    std::size_t size() const noexcept { return m_ends.size(); }
    bool empty() const noexcept { return m_ends.empty(); }
    std::string_view operator[](std::size_t i) const noexcept
    {
        const std::uint32_t begin = i == 0 ? 0 : m_ends[i - 1] + 1;
        return {m_text.data() + begin, m_ends[i] - begin};
    }
    // Fields first to last and the separators between them, as read; only
    // for a plain record is that what was written.
    std::string_view span(std::size_t first, std::size_t last) const noexcept
    {
        const std::uint32_t begin = first == 0 ? 0 : m_ends[first - 1] + 1;
        return {m_text.data() + begin, m_ends[last] - begin};
    }
    // No field held a quote, and so none a separator or a line end either:
    // every field is written as it stands.
    bool plain() const noexcept { return m_plain; }
    void reserve(std::size_t fields) { m_ends.reserve(fields); }
    // The fields of a record separated by `separator`.
    void assign(const std::vector<std::string>& fields, char separator);
    // One more field at the end.
    void append(std::string_view field, char separator);
    std::vector<std::string> strings() const;

private:
    friend class CsvReader;
    std::string m_text;
    std::vector<std::uint32_t> m_ends; // within m_text; fits, as a record is bounded
    bool m_plain = true;
};

struct CsvRecord {
    CsvFields fields;
    std::int64_t line = 0; // physical line on which the record starts, from 1
    CsvProblem problem = CsvProblem::None;
};

class CsvReader {
public:
    // Fills the buffer with up to `size` bytes; 0 means the input has ended.
    // May throw; the exception leaves the reader through next().
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    // A bound on one record's bytes (its fields' text and its separators), so
    // that a runaway quote cannot take all memory. A longer data record is
    // returned cut, and the rest of it passed over; a longer header ends at
    // the bound.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

    explicit CsvReader(Source source, std::size_t blockSize = std::size_t{1} << 16);

    // The first record. Skips a byte-order mark and chooses the separator:
    // the more frequent of ',' and ';' outside quotes on the header row, ','
    // when neither is. Returns false for an input without a header.
    bool readHeader(CsvRecord& header);

    // The next record; false at the end of the input. Lines that are
    // completely empty, or hold separators alone (a spreadsheet's blank
    // row), are no records: they are counted and passed over.
    bool next(CsvRecord& record);

    char separator() const noexcept { return m_separator; }
    bool hadByteOrderMark() const noexcept { return m_bom; }
    // Whether the header row ended in CR LF.
    bool headerEndsInCrLf() const noexcept { return m_headerCrLf; }
    std::int64_t emptyLines() const noexcept { return m_emptyLines; }
    // Input consumed so far.
    std::uint64_t bytesRead() const noexcept { return m_consumed + m_pos; }

private:
    static constexpr int kEnd = -1;

    int get()
    {
        if (m_pos == m_end && !refill())
            return kEnd;
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }
    int peek()
    {
        if (m_pos == m_end && !refill())
            return kEnd;
        return static_cast<unsigned char>(m_buffer[m_pos]);
    }
    bool refill();
    bool ensureAvailable(std::size_t count);
    void skipByteOrderMark();
    void detectSeparator();

    // Where the reading of a record stands.
    enum class State : std::uint8_t { Start, Unquoted, Quoted, QuoteSeen };
    bool readRecord(CsvRecord& record);
    static bool isBlankRow(const CsvRecord& record) noexcept;
    bool skipEmptyLines();
    void beginRecord(CsvRecord& record);
    static void note(CsvRecord& record, CsvProblem problem) noexcept;
    void put(CsvRecord& record, char c);
    void putSeparator(CsvRecord& record);
    // Plain fields up to a line end, a quote, the buffer's end or the bound;
    // false when there were none.
    bool takePlainRun(CsvRecord& record, State& state);
    // One byte by the quoting rules; false at the end of the record.
    bool takeByte(CsvRecord& record, State& state);
    bool takeQuoted(CsvRecord& record, State& state, int c);

    // What a byte is to an unquoted field: its text, the separator, or the
    // end of the plain run (a line end or a quote).
    enum class Byte : std::uint8_t { Text, Separator, Stop };

    Source m_source;
    std::vector<char> m_buffer;
    std::size_t m_blockSize;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::uint64_t m_consumed = 0; // bytes before m_buffer[0]
    bool m_eof = false;
    std::int64_t m_line = 1;
    std::int64_t m_emptyLines = 0;
    char m_separator = ',';
    bool m_bom = false;
    bool m_headerCrLf = false;
    bool m_lastCrLf = false;
    bool m_stopAtLimit = false;
    std::array<Byte, 256> m_bytes{};
    std::size_t m_lastText = 0; // text bytes of the last record, to size the next
};

// Appends one field, quoted when it holds the separator, a quote or a line end.
void appendField(std::string& out, std::string_view value, char separator);

// Appends a header or any other list of fields as one line, ended by lineEnd.
void appendLine(std::string& out, const std::vector<std::string>& fields, char separator,
                std::string_view lineEnd);

} // namespace stromarix::batch
