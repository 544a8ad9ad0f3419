/*
 * Pulls bytes from a source into one buffer, cuts them into records and, for output, appends
 * fields to a string, quoted only where needed. readHeader must run before next, since it picks
 * the separator and enters it in the byte table that takePlainRun consults. A record is read on
 * two paths: unquoted stretches are copied in bulk by takePlainRun, while quotes, line ends and
 * the size bound go byte by byte through takeByte. The ends of fields are offsets into the
 * record's own text, so refilling or moving the buffer midway leaves them right.
 */
#include "csv_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stromarix::batch {

// None gives an empty view. The 1 MiB in the last text restates kMaxRecordBytes and has to change
// with it.
std::string_view describe(CsvProblem problem) noexcept
{
    switch (problem) {
    case CsvProblem::None:
        break;
    case CsvProblem::UnterminatedQuote:
        return "unterminated quote: the quoted field runs to the end of the input";
    case CsvProblem::TextAfterQuote:
        return "text after a closing quote (a quote inside a quoted field is written \"\")";
    case CsvProblem::TooLong:
        return "record longer than 1 MiB";
    }
    return {};
}

void CsvFields::assign(const std::vector<std::string>& fields, char separator)
{
    m_text.clear();
    m_ends.clear();
    m_plain = true;
    for (const std::string& f : fields) {
        // Asks m_ends, not m_text, whether a field came before: {"", "a"} with ',' must become
        // ",a" with ends 0 and 2, though the text is still empty at the second field.
        if (!m_ends.empty())
            m_text += separator;
        m_text += f;
        m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
        m_plain = m_plain && f.find_first_of(",;\"\n\r") == std::string::npos;
    }
}

void CsvFields::append(std::string_view field, char separator)
{
    if (!m_ends.empty())
        m_text += separator;
    m_text += field;
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
    m_plain = m_plain && field.find_first_of(",;\"\n\r") == std::string_view::npos;
}

std::vector<std::string> CsvFields::strings() const
{
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.emplace_back((*this)[i]);
    return out;
}

CsvReader::CsvReader(Source source, std::size_t blockSize)
    : m_source(std::move(source)), m_buffer(std::max<std::size_t>(blockSize, 16)),
      m_blockSize(m_buffer.size())
{
    m_bytes['\n'] = m_bytes['\r'] = m_bytes['"'] = Byte::Stop;
    m_bytes[static_cast<unsigned char>(m_separator)] = Byte::Separator;
}

bool CsvReader::refill()
{
    if (m_pos < m_end)
        return true;
    // Moves the used bytes into m_consumed as m_pos goes to 0, which keeps bytesRead() unchanged.
    m_consumed += m_end;
    m_pos = m_end = 0;
    if (m_eof)
        return false;
    if (m_buffer.size() > 4 * m_blockSize) // grown for a long header; give it back
        std::vector<char>(m_blockSize).swap(m_buffer);
    const std::size_t n = m_source(m_buffer.data(), m_buffer.size());
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_end = n;
    return true;
}

// Makes `count` bytes from m_pos available in the buffer, reading as needed;
// false when the input ends first.
bool CsvReader::ensureAvailable(std::size_t count)
{
    while (m_end - m_pos < count) {
        if (m_eof)
            return false;
        // The unread bytes go to the front before the buffer grows, so it doubles only when they
        // fill it. Callers must index from m_pos again afterwards, as the data may have moved.
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_consumed += m_pos;
            m_end -= m_pos;
            m_pos = 0;
        }
        if (m_end == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        const std::size_t n = m_source(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n == 0)
            m_eof = true;
        m_end += n;
    }
    return true;
}

void CsvReader::skipByteOrderMark()
{
    if (ensureAvailable(3) && std::memcmp(m_buffer.data() + m_pos, "\xEF\xBB\xBF", 3) == 0) {
        m_pos += 3;
        m_bom = true;
    }
}

// Looks ahead without moving m_pos, so that readRecord reads the same header afterwards.
// Separators inside quotes do not count: a;"b,c,d";e has two semicolons and no comma, which gives
// ';'.
void CsvReader::detectSeparator()
{
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < kMaxRecordBytes && ensureAvailable(i + 1); ++i) {
        const char c = m_buffer[m_pos + i];
        if (c == '"')
            quoted = !quoted; // a doubled quote toggles twice
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r')
            break;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
    }
    m_separator = semicolons > commas ? ';' : ',';
    // Clears both first, as the one not chosen is ordinary text from here on: in a ';' file 1,5 is
    // one field.
    m_bytes[','] = m_bytes[';'] = Byte::Text;
    m_bytes[static_cast<unsigned char>(m_separator)] = Byte::Separator;
}

bool CsvReader::readHeader(CsvRecord& header)
{
    skipByteOrderMark();
    detectSeparator();
    // Set for the header alone: an overlong data record is read on to its line end, so that the
    // next record starts in the right place.
    m_stopAtLimit = true;
    const bool found = readRecord(header);
    m_stopAtLimit = false;
    m_headerCrLf = m_lastCrLf;
    return found;
}

// Leaves m_pos on the first byte of a record. CR LF counts as one line even when the two fall in
// different blocks, because peek() refills.
bool CsvReader::skipEmptyLines()
{
    for (;;) {
        const int c = peek();
        if (c == kEnd)
            return false;
        if (c == '\n') {
            ++m_pos;
        } else if (c == '\r') {
            ++m_pos;
            if (peek() == '\n')
                ++m_pos;
        } else {
            return true;
        }
        ++m_line;
        ++m_emptyLines;
    }
}

void CsvReader::beginRecord(CsvRecord& record)
{
    record.line = m_line;
    record.problem = CsvProblem::None;
    record.fields.m_text.clear();
    record.fields.m_ends.clear();
    record.fields.m_plain = true;
    // Room for a record like the last one, so that the text of a fresh
    // record rarely grows step by step; a long record grows as it needs.
    record.fields.m_text.reserve(std::min<std::size_t>(m_lastText + m_lastText / 4 + 16, 1024));
    m_lastCrLf = false;
}

void CsvReader::note(CsvRecord& record, CsvProblem problem) noexcept
{
    if (record.problem == CsvProblem::None)
        record.problem = problem;
}

// The text holds each field's separator too: it is the record's size that
// kMaxRecordBytes bounds, separators included.
void CsvReader::put(CsvRecord& record, char c)
{
    std::string& text = record.fields.m_text;
    if (text.size() < kMaxRecordBytes)
        text += c;
    else
        note(record, CsvProblem::TooLong);
}

void CsvReader::putSeparator(CsvRecord& record)
{
    std::string& text = record.fields.m_text;
    if (text.size() < kMaxRecordBytes) {
        // The end is the separator's own position, taken before it is appended; the next field
        // begins one past it.
        record.fields.m_ends.push_back(static_cast<std::uint32_t>(text.size()));
        text += m_separator;
    } else {
        note(record, CsvProblem::TooLong);
    }
}

bool CsvReader::takePlainRun(CsvRecord& record, State& state)
{
    std::string& text = record.fields.m_text;
    std::vector<std::uint32_t>& ends = record.fields.m_ends;
    const char* const begin = m_buffer.data() + m_pos;
    // Bounded by the room left in the record as well as by the buffer. The subtraction cannot
    // wrap, as the text never exceeds the bound; with no room left the run is empty and takeByte
    // notes TooLong.
    const char* const end = begin + std::min(m_end - m_pos, kMaxRecordBytes - text.size());
    const std::size_t offset = text.size();
    const char* p = begin;
    bool stopped = false;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a field of a few digits then costs no branch
    // of its own.
    const __m128i separators = _mm_set1_epi8(m_separator);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i quote = _mm_set1_epi8('"');
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, separators)));
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)), _mm_cmpeq_epi8(x, quote))));
        // Separators after the first stop must not count yet. For a block starting 12,3 LF 4,5
        // they are bits 2 and 6 and the stop is bit 4, so the mask 0b1111 keeps bit 2 alone.
        // Without a stop the mask is 0xFFFF.
        const int stop = stops != 0 ? std::countr_zero(stops) : 16;
        found &= (1u << stop) - 1;
        const std::size_t at = offset + static_cast<std::size_t>(p - begin);
        for (; found != 0; found &= found - 1)
            ends.push_back(static_cast<std::uint32_t>(at + std::countr_zero(found)));
        p += stop;
        if (stop < 16) {
            stopped = true;
            break;
        }
    }
#endif
    for (; !stopped && p != end; ++p) {
        const Byte b = m_bytes[static_cast<unsigned char>(*p)];
        if (b == Byte::Stop)
            break;
        if (b == Byte::Separator)
            ends.push_back(static_cast<std::uint32_t>(offset + (p - begin)));
    }
    // Nothing plain here: a stop byte comes first or the record is full, and the caller must turn
    // to takeByte to get any further.
    if (p == begin)
        return false;
    text.append(begin, p);
    m_pos += static_cast<std::size_t>(p - begin);
    // The last byte decides what a following quote means: after a separator it opens a quoted
    // field, after text it is a character of the field.
    state = m_bytes[static_cast<unsigned char>(p[-1])] == Byte::Separator ? State::Start
                                                                          : State::Unquoted;
    return true;
}

bool CsvReader::takeQuoted(CsvRecord& record, State& state, int c)
{
    if (c == '"') {
        state = State::QuoteSeen;
        return true;
    }
    if (c == kEnd) {
        // The cause of any other problem of this record; it wins.
        record.problem = CsvProblem::UnterminatedQuote;
        return false;
    }
    // A CR before LF is left for the LF to count, so CR LF inside quotes adds one line; both
    // characters stay in the text.
    if (c == '\n' || (c == '\r' && peek() != '\n'))
        ++m_line;
    put(record, static_cast<char>(c));
    return true;
}

bool CsvReader::takeByte(CsvRecord& record, State& state)
{
    const int c = get();
    if (state == State::Quoted)
        return takeQuoted(record, state, c);
    // The second half of a doubled quote: "a""b" gives a"b, and reading goes on inside the quoted
    // field.
    if (c == '"' && state == State::QuoteSeen) {
        put(record, '"');
        state = State::Quoted;
        return true;
    }
    if (c == kEnd)
        return false;
    if (c == m_separator) {
        putSeparator(record);
        state = State::Start;
        return true;
    }
    if (c == '\n') {
        ++m_line;
        return false;
    }
    if (c == '\r') {
        // Takes the LF along, or the next record would seem to start with an empty line and the
        // line numbers would drift.
        if (peek() == '\n') {
            ++m_pos;
            m_lastCrLf = true;
        }
        ++m_line;
        return false;
    }
    if (c == '"' && state == State::Start) {
        record.fields.m_plain = false;
        state = State::Quoted;
        return true;
    }
    // A quote inside an unquoted field is taken as it stands.
    if (c == '"')
        record.fields.m_plain = false;
    // For "ab"c the field becomes abc with TextAfterQuote noted; it is unquoted from then on, so
    // further quotes are kept as text.
    if (state == State::QuoteSeen)
        note(record, CsvProblem::TextAfterQuote);
    put(record, static_cast<char>(c));
    state = State::Unquoted;
    return true;
}

bool CsvReader::next(CsvRecord& record)
{
    // A row of separators alone is how spreadsheets write a blank row: it
    // is passed over as an empty line is.
    do {
        if (!readRecord(record))
            return false;
    } while (isBlankRow(record) && (++m_emptyLines, true));
    return true;
}

// Separators alone make one more end than bytes of text: ;;; gives 4 and 3, while a;; gives 3 and
// 3. A row of "" fields is not plain and so stays a record.
bool CsvReader::isBlankRow(const CsvRecord& record) noexcept
{
    const CsvFields& f = record.fields;
    return record.problem == CsvProblem::None && f.m_plain && f.m_ends.size() > 1 &&
           f.m_text.size() + 1 == f.m_ends.size();
}

bool CsvReader::readRecord(CsvRecord& record)
{
    if (!skipEmptyLines())
        return false;
    beginRecord(record);
    State state = State::Start;
    for (;;) {
        // A header too long to use ends here: the run cannot start, and an
        // input without line ends (a device) would be read without end.
        if (m_stopAtLimit && record.problem == CsvProblem::TooLong)
            break;
        if (state == State::Unquoted || state == State::Start) {
            // Plain fields and their separators in one go, up to a line end,
            // a quote, the end of the buffer or the bound.
            if (m_pos == m_end && !refill())
                break;
            if (takePlainRun(record, state))
                continue;
        }
        if (!takeByte(record, state))
            break;
    }
    // Closes the last field, which has no separator after it: a,b has ends 1 and 3.
    record.fields.m_ends.push_back(static_cast<std::uint32_t>(record.fields.m_text.size()));
    m_lastText = record.fields.m_text.size();
    return true;
}

namespace {

// The characters that make a field need quotes, by separator; a table, as
// this runs for every field written.
using QuoteTable = std::array<bool, 256>;

constexpr QuoteTable quoteTable(char separator) noexcept
{
    QuoteTable t{};
    // The cast keeps bytes above 127, as in UTF-8 text, from becoming negative indexes where char
    // is signed.
    t[static_cast<unsigned char>(separator)] = true;
    t['"'] = true;
    t['\n'] = true;
    t['\r'] = true;
    return t;
}

constexpr QuoteTable kQuoteComma = quoteTable(',');
constexpr QuoteTable kQuoteSemicolon = quoteTable(';');

} // namespace

void appendField(std::string& out, std::string_view value, char separator)
{
    bool quote = false;
    if (separator == ',' || separator == ';') {
        const QuoteTable& special = separator == ';' ? kQuoteSemicolon : kQuoteComma;
        for (const char c : value)
            quote |= special[static_cast<unsigned char>(c)];
    } else {
        // Any other separator is checked beside the comma's table, so a comma gets quotes there
        // too.
        for (const char c : value)
            quote |= c == separator || kQuoteComma[static_cast<unsigned char>(c)];
    }
    if (!quote) {
        out += value;
        return;
    }
    out += '"';
    // Doubles the quotes inside, which takeByte undoes on reading: a"b is written "a""b".
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendLine(std::string& out, const std::vector<std::string>& fields, char separator,
                std::string_view lineEnd)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        appendField(out, fields[i], separator);
    }
    out += lineEnd;
}

} // namespace stromarix::batch
