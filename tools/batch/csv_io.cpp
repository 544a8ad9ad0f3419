/*
 * Reads CSV records from a block source and turns fields back into CSV text. Bytes pass through
 * one buffer whose unread part runs from m_pos to m_end; next() drives a four-state machine over
 * it and reports malformed input in the record, not by its return value. readHeader() belongs
 * before the first next(), since it drops the byte order mark and picks the separator. The writing
 * functions share no state with the reader.
 */
#include "csv_io.h"

#include <algorithm>
#include <cstring>

namespace stromarix::batch {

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

// At least 16 bytes: an empty buffer would request nothing, which reads as the end of input, and
// could not grow by doubling. m_blockSize takes the buffer's size, so m_buffer has to be declared
// before it.
CsvReader::CsvReader(Source source, std::size_t blockSize)
    : m_source(std::move(source)), m_buffer(std::max<std::size_t>(blockSize, 16)),
      m_blockSize(m_buffer.size())
{}

bool CsvReader::refill()
{
    if (m_pos < m_end)
        return true;
    m_consumed += m_end;
    m_pos = m_end = 0;
    if (m_eof)
        return false;
    // Nothing unread is left here, so the swap loses no data. With 16-byte blocks, 64 bytes are
    // kept and 128 are not.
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
        // Moving the unread bytes to the front changes m_pos, so callers must hold offsets from
        // it, not pointers.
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

// Counts separators outside quotes up to the first line end without consuming them, so next()
// reads the same bytes again. The line a;"x,y,z";b has two semicolons and no comma, which gives
// ';'; a tie gives ','.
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
}

bool CsvReader::readHeader(CsvRecord& header)
{
    // The mark has to go first: left in place it would join the first field, and a quote after it
    // would not open a quoted field.
    skipByteOrderMark();
    detectSeparator();
    m_stopAtLimit = true;
    const bool found = next(header);
    m_stopAtLimit = false;
    m_headerCrLf = m_lastCrLf;
    return found;
}

bool CsvReader::next(CsvRecord& record)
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
            break;
        }
        ++m_line;
        ++m_emptyLines;
    }

    record.line = m_line;
    record.problem = CsvProblem::None;
    std::size_t count = 0;
    std::size_t bytes = 0;
    auto note = [&record](CsvProblem p) {
        if (record.problem == CsvProblem::None)
            record.problem = p;
    };
    // Reuses the strings of the record passed in. emplace_back may move them, so field must be set
    // anew from each call.
    auto newField = [&record, &count]() -> std::string* {
        if (count == record.fields.size())
            record.fields.emplace_back();
        else
            record.fields[count].clear();
        return &record.fields[count++];
    };
    std::string* field = newField();
    auto put = [&](const char* p, std::size_t n) {
        if (bytes + n > kMaxRecordBytes) {
            note(CsvProblem::TooLong);
            // Keeps what still fits: with 10 bytes left, a run of 25 adds 10. Outside the header,
            // reading goes on to the record's end, so the next call starts at a new record.
            n = bytes < kMaxRecordBytes ? kMaxRecordBytes - bytes : 0;
        }
        field->append(p, n);
        bytes += n;
    };

    enum class State : std::uint8_t { Start, Unquoted, Quoted, QuoteSeen };
    State state = State::Start;
    const char sep = m_separator;
    m_lastCrLf = false;
    for (;;) {
        // A header too long to use ends here: the run cannot start, and an
        // input without line ends (a device) would be read without end.
        if (m_stopAtLimit && record.problem == CsvProblem::TooLong)
            break;
        if (state == State::Unquoted || state == State::Start) {
            // Take a run of plain characters in one go.
            if (m_pos == m_end && !refill())
                break;
            const char* begin = m_buffer.data() + m_pos;
            const char* end = m_buffer.data() + m_end;
            const char* p = begin;
            while (p != end && *p != sep && *p != '\n' && *p != '\r' && *p != '"')
                ++p;
            if (p != begin) {
                put(begin, static_cast<std::size_t>(p - begin));
                m_pos += static_cast<std::size_t>(p - begin);
                state = State::Unquoted;
                continue;
            }
        }

        const int c = get();
        if (state == State::Quoted) {
            if (c == '"') {
                state = State::QuoteSeen;
                continue;
            }
            if (c == kEnd) {
                // The cause of any other problem of this record; it wins.
                record.problem = CsvProblem::UnterminatedQuote;
                break;
            }
            // In \r\n only the \n counts, so the pair is one line; both characters stay in the
            // field.
            if (c == '\n' || (c == '\r' && peek() != '\n'))
                ++m_line;
            const char ch = static_cast<char>(c);
            put(&ch, 1);
            continue;
        }
        // In "a""b" the second inner quote arrives here, adds one quote and resumes the quoted
        // field, giving a"b.
        if (c == '"' && state == State::QuoteSeen) {
            put("\"", 1);
            state = State::Quoted;
            continue;
        }
        if (c == kEnd)
            break;
        if (c == sep) {
            // The separator counts as a byte, which bounds the number of
            // fields too.
            if (bytes < kMaxRecordBytes) {
                ++bytes;
                field = newField();
            } else {
                note(CsvProblem::TooLong);
            }
            // Set even when no field was opened, so that a quote here still starts a quoted field
            // and line ends inside it do not end the record.
            state = State::Start;
            continue;
        }
        if (c == '\n') {
            ++m_line;
            break;
        }
        if (c == '\r') {
            if (peek() == '\n') {
                ++m_pos;
                m_lastCrLf = true;
            }
            ++m_line;
            break;
        }
        if (c == '"' && state == State::Start) {
            state = State::Quoted;
            continue;
        }
        // A quote inside an unquoted field is taken as it stands.
        if (state == State::QuoteSeen)
            note(CsvProblem::TextAfterQuote);
        const char ch = static_cast<char>(c);
        put(&ch, 1);
        state = State::Unquoted;
    }
    // Drops fields left from a longer earlier record. A malformed record also returns true, so the
    // caller has to look at record.problem.
    record.fields.resize(count);
    return true;
}

// Quotes a value only if it holds the separator, a quote or a line end: 1,5 stays bare with ';'
// but becomes "1,5" with ','.
void appendField(std::string& out, std::string_view value, char separator)
{
    const bool quote = value.find_first_of(separator == ';' ? std::string_view(";\"\n\r")
                                                            : std::string_view(",\"\n\r")) !=
                       std::string_view::npos;
    if (!quote) {
        out += value;
        return;
    }
    out += '"';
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
        // Separators go between fields, so an empty last field leaves a trailing one, which next()
        // reads back as a field.
        if (i > 0)
            out += separator;
        appendField(out, fields[i], separator);
    }
    out += lineEnd;
}

} // namespace stromarix::batch
