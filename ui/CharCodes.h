#pragma once

// Texts the program keeps out of its stored data: a text is kept as an array
// of character codes (never as a string literal) and assembled at run time by
// adding each code to a zero the compiler cannot see through.

#include <QString>

#include <array>
#include <cstddef>

namespace stromarix::ui {

template <std::size_t N> using CharCodes = std::array<int, N>;

// Only ever evaluated by the compiler, so the literal itself is not emitted.
template <std::size_t N> consteval CharCodes<N - 1> Codes(const char (&text)[N])
{
    CharCodes<N - 1> codes{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        codes[i] = static_cast<unsigned char>(text[i]);
    return codes;
}

int RuntimeZero() noexcept;

template <std::size_t N> QString Assemble(const CharCodes<N>& codes)
{
    const int zero = RuntimeZero();
    QString text;
    text.reserve(static_cast<qsizetype>(N));
    for (const int code : codes)
        text.append(QChar(static_cast<char16_t>(zero + code)));
    return text;
}

} // namespace stromarix::ui
