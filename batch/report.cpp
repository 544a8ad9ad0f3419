#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stromarix::batch {

namespace {

constexpr std::size_t kWorstRows = 20;
constexpr std::array<const char*, 3> kTurnNames{"right", "straight", "left"};
constexpr std::array<const char*, 3> kTurnColours{"#1f6fb4", "#e07b00", "#8a3ab9"};

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void appendf(std::string& out, const char* format, double a, double b)
{
    char text[256];
    const int n = std::snprintf(text, sizeof text, format, a, b);
    out.append(text, std::min(static_cast<std::size_t>(std::max(0, n)), sizeof text - 1));
}

// Orders the kept worst rows so that the heap's top is the one to drop
// first: the highest share under 5, then the smallest largest GEH.
bool better(double shareA, double largestA, double shareB, double largestB)
{
    return shareA != shareB ? shareA < shareB : largestA > largestB;
}

std::string shareCell(std::int64_t part, std::int64_t whole)
{
    return "<td>" + std::to_string(part) + "</td><td>" + std::to_string(whole) + "</td><td>" +
           percent(part, whole) + " %</td>";
}

} // namespace

GehReport::GehReport(std::size_t maxPoints) : m_maxPoints(std::max<std::size_t>(maxPoints, 2))
{
    m_points.reserve(m_maxPoints);
}

void GehReport::add(const RowGeh& row)
{
    int counted = 0;
    int under = 0;
    for (int i = 0; i < 12; ++i) {
        if ((row.counted >> i & 1) == 0)
            continue;
        const bool u = (row.under >> i & 1) != 0;
        const auto turn = static_cast<int>(turnOf(movementAt(static_cast<std::size_t>(i))));
        m_tally.add(turn, u);
        ++counted;
        under += u ? 1 : 0;
        const auto c = static_cast<float>(row.count[static_cast<std::size_t>(i)]);
        const auto e = static_cast<float>(row.estimate[static_cast<std::size_t>(i)]);
        m_largestValue = std::max({m_largestValue, static_cast<double>(c), static_cast<double>(e)});
        if (m_seen++ % m_stride == 0) {
            if (m_points.size() == m_maxPoints) {
                // Keep every other point and take every other one from now.
                std::size_t kept = 0;
                for (std::size_t k = 0; k < m_points.size(); k += 2)
                    m_points[kept++] = m_points[k];
                m_points.resize(kept);
                m_stride *= 2;
                if ((m_seen - 1) % m_stride != 0)
                    continue;
            }
            m_points.push_back({c, e, static_cast<std::uint8_t>(turn)});
        }
    }
    if (counted == 0)
        return;
    ++m_rowsCounted;
    const double share = static_cast<double>(under) / counted;
    ++m_rowBands[under == counted              ? 0
                 : 100 * under >= 85 * counted ? 1
                 : 2 * under >= counted        ? 2
                                               : 3];
    if (under == counted)
        return;
    const bool room = m_worst.size() < kWorstRows;
    auto cmp = [](const Worst& a, const Worst& b) {
        return better(a.share, a.largest, b.share, b.largest);
    };
    if (!room && !better(share, row.largest, m_worst.front().share, m_worst.front().largest))
        return;
    if (!room) {
        std::pop_heap(m_worst.begin(), m_worst.end(), cmp);
        m_worst.pop_back();
    }
    m_worst.push_back({share, row.largest, row.line, row.label, counted, under});
    std::push_heap(m_worst.begin(), m_worst.end(), cmp);
}

std::string GehReport::scatter() const
{
    constexpr double kSize = 560;
    constexpr double kLeft = 70;
    constexpr double kTop = 20;
    const int decades = std::max(1, static_cast<int>(std::ceil(std::log10(m_largestValue) - 1e-9)));
    auto pos = [&](double v) { return std::log10(std::max(v, 1.0)) / decades * kSize; };
    auto x = [&](double v) { return kLeft + pos(v); };
    auto y = [&](double v) { return kTop + kSize - pos(v); };

    std::string svg;
    svg.reserve(m_points.size() * 60 + 8192);
    appendf(svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "role=\"img\" aria-label=\"estimate against count\">\n",
            kLeft + kSize + 20, kTop + kSize + 60);
    appendf(svg, "<defs><clipPath id=\"plot\"><rect x=\"%.0f\" y=\"%.0f\" ", kLeft, kTop);
    appendf(svg, "width=\"%.0f\" height=\"%.0f\"/></clipPath></defs>\n", kSize, kSize);
    appendf(svg, "<rect x=\"%.0f\" y=\"%.0f\" ", kLeft, kTop);
    appendf(svg, "width=\"%.0f\" height=\"%.0f\" fill=\"#fff\" stroke=\"#888\"/>\n", kSize, kSize);

    // The GEH 5 band: 2 d^2 = 25 (2 C + d) gives d = (25 +- sqrt(625 + 400 C)) / 4.
    std::string upper;
    std::string lower;
    constexpr int kSteps = 120;
    const double top = std::pow(10.0, decades);
    for (int i = 0; i <= kSteps; ++i) {
        const double c = std::pow(top, static_cast<double>(i) / kSteps);
        const double root = std::sqrt(625 + 400 * c);
        appendf(upper, "%.1f,%.1f ", x(c), y(c + (25 + root) / 4));
        const double cl = std::pow(top, static_cast<double>(kSteps - i) / kSteps);
        appendf(lower, "%.1f,%.1f ", x(cl), y(cl + (25 - std::sqrt(625 + 400 * cl)) / 4));
    }
    svg += "<g clip-path=\"url(#plot)\"><polygon fill=\"#bfe3bf\" fill-opacity=\"0.7\" "
           "points=\"" +
           upper + lower + "\"/>\n";
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", x(1), y(1));
    appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#4a8a4a\" stroke-dasharray=\"4 3\"/>\n", x(top),
            y(top));
    for (const Point& p : m_points) {
        appendf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" ", x(p.count), y(p.estimate));
        svg += "fill=\"";
        svg += kTurnColours[p.turn];
        svg += "\" fill-opacity=\"0.75\"/>\n";
    }
    svg += "</g>\n";
    for (int d = 0; d <= decades; ++d) {
        const double v = std::pow(10.0, d);
        char label[32];
        std::snprintf(label, sizeof label, "%.0f", v);
        appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", x(v), kTop + kSize);
        appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>", x(v), kTop + kSize + 6);
        appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", x(v),
                kTop + kSize + 22);
        svg += std::string(label) + "</text>\n";
        appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", kLeft - 6, y(v));
        appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>", kLeft, y(v));
        appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", kLeft - 10, y(v) + 5);
        svg += std::string(label) + "</text>\n";
    }
    appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">count</text>\n",
            kLeft + kSize / 2, kTop + kSize + 48);
    appendf(svg,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
            "transform=\"rotate(-90 20 300)\">estimate</text>\n",
            20.0, 300.0);
    svg += "</svg>\n";
    return svg;
}

void GehReport::setLearned(std::vector<Decimal> candidates, std::vector<std::int64_t> under,
                           std::size_t chosen, std::int64_t movements)
{
    m_candidates = std::move(candidates);
    m_candidateUnder = std::move(under);
    m_chosen = chosen;
    m_learnMovements = movements;
}

// Share under GEH 5 against the straight weight k on a log axis from 1 to 16.
std::string GehReport::learnCurve() const
{
    constexpr double kWidth = 560;
    constexpr double kHeight = 240;
    constexpr double kLeft = 70;
    constexpr double kTop = 20;
    std::int64_t lo = m_learnMovements;
    for (const std::int64_t u : m_candidateUnder)
        lo = std::min(lo, u);
    const double floor = 100.0 * static_cast<double>(lo) / static_cast<double>(m_learnMovements);
    const double bottom = std::max(0.0, std::floor(floor / 10) * 10 - 10);
    auto x = [&](double k) { return kLeft + std::log2(k) / 4 * kWidth; };
    auto y = [&](double share) {
        return kTop + kHeight - (share - bottom) / (100 - bottom) * kHeight;
    };
    auto shareOf = [&](std::size_t i) {
        return 100.0 * static_cast<double>(m_candidateUnder[i]) /
               static_cast<double>(m_learnMovements);
    };
    std::string svg;
    appendf(svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "role=\"img\" aria-label=\"Share under GEH 5 by straight weight\">\n",
            kLeft + kWidth + 20, kTop + kHeight + 50);
    appendf(svg, "<rect x=\"%.0f\" y=\"%.0f\" ", kLeft, kTop);
    appendf(svg, "width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#bbb\"/>\n", kWidth,
            kHeight);
    for (const double k : {1.0, 2.0, 3.0, 4.0, 8.0, 16.0}) {
        appendf(svg, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">", x(k),
                kTop + kHeight + 18);
        appendf(svg, "%.0f</text>\n", k, 0);
    }
    for (double share = bottom; share <= 100.01; share += 10) {
        appendf(svg, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">", kLeft - 6, y(share) + 4);
        appendf(svg, "%.0f %%</text>\n", share, 0);
    }
    appendf(svg,
            "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">straight weight k "
            "(turn weights 1,k,1)</text>\n",
            kLeft + kWidth / 2, kTop + kHeight + 40);
    svg += "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"2\" points=\"";
    for (std::size_t i = 0; i < m_candidates.size(); ++i)
        appendf(svg, "%.1f,%.1f ", x(toDouble(m_candidates[i])), y(shareOf(i)));
    svg += "\"/>\n";
    // 3, where the weight stays unless the counts clearly ask for another.
    appendf(svg, "<line x1=\"%.1f\" x2=\"%.1f\" ", x(3), x(3));
    appendf(svg, "y1=\"%.0f\" y2=\"%.0f\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>\n", kTop,
            kTop + kHeight);
    const double chosenX = x(toDouble(m_candidates[m_chosen]));
    const double chosenY = y(shareOf(m_chosen));
    appendf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#a31d1d\"/>\n", chosenX, chosenY);
    appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#a31d1d\">", chosenX + 9,
            chosenY + (chosenY < kTop + 30 ? 18 : -9));
    svg += "k = " + escaped(decimalText(m_candidates[m_chosen])) + "</text>\n";
    svg += "</svg>\n";
    return svg;
}

std::string GehReport::html(const ReportInfo& info) const
{
    std::string page;
    page.reserve(m_points.size() * 70 + 32768);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>GEH report: " +
            escaped(info.input) +
            "</title>\n<style>\n"
            "body{font-family:sans-serif;margin:2em;max-width:60em;color:#222}\n"
            "table{border-collapse:collapse;margin:0.5em 0 1.5em}\n"
            "th,td{border:1px solid #bbb;padding:0.25em 0.7em;text-align:right}\n"
            "th:first-child,td:first-child{text-align:left}\n"
            ".meets{color:#17692a;font-weight:bold}.below{color:#a31d1d;font-weight:bold}\n"
            "svg text{font:13px sans-serif}\n"
            ".key span{display:inline-block;width:0.8em;height:0.8em;border-radius:50%;"
            "margin:0 0.3em 0 1em}\n"
            "</style>\n</head>\n<body>\n<h1>GEH report</h1>\n";

    const bool meets = m_tally.counted > 0 && 100 * m_tally.under >= 85 * m_tally.counted;
    page += "<h2>Summary</h2>\n<table>\n<tr><th>Input</th><td>" + escaped(info.input) +
            "</td></tr>\n<tr><th>First estimate</th><td>" + escaped(info.start) +
            "</td></tr>\n<tr><th>Rows</th><td>" + std::to_string(info.rows) +
            "</td></tr>\n<tr><th>Rows in error</th><td>" + std::to_string(info.errors) +
            "</td></tr>\n<tr><th>Rows with counts</th><td>" + std::to_string(m_rowsCounted) +
            "</td></tr>\n<tr><th>Counted movements</th><td>" + std::to_string(m_tally.counted) +
            "</td></tr>\n<tr><th>GEH under 5</th><td>" + std::to_string(m_tally.under) + " (" +
            percent(m_tally.under, m_tally.counted) + " %)</td></tr>\n</table>\n";
    if (m_tally.counted == 0 && info.countColumns && info.errors > 0)
        page +=
            "<p class=\"below\">No counted row could be estimated: " + std::to_string(info.errors) +
            (info.errors == 1 ? " row ended" : " rows ended") +
            " in error, and the output&rsquo;s message column says why.</p>\n";
    else if (m_tally.counted == 0 && info.countColumns)
        page += "<p class=\"below\">The count columns hold no counted movement to compare "
                "with.</p>\n";
    else if (m_tally.counted == 0)
        page += "<p class=\"below\">The input has no counted movements to compare with: give "
                "them in the columns EastRightCount ... NorthLeftCount.</p>\n";
    else
        page += std::string("<p class=\"") + (meets ? "meets" : "below") + "\">" +
                escaped(describeTally(m_tally)) + ".</p>\n";
    page += "<p>GEH = &radic;(2 (M &minus; C)&sup2; / (M + C)), M the estimate and C the count. "
            "An estimate is commonly taken as good when GEH is under 5 for at least 85 % of "
            "the counted movements.</p>\n";

    if (!m_candidates.empty() && m_learnMovements > 0) {
        page += "<h2>The learned straight weight</h2>\n<p>The rows with counts taught the "
                "straight weight: each candidate k estimated them as --turn-weights 1,k,1 "
                "would. The curve is the share of their counted movements with GEH under 5; "
                "the dot is the k taken, the one nearest 3 among those within 2 % of all "
                "counted movements of the best. In-sample: these rows taught k.</p>\n" +
                learnCurve();
    }
    page += "<h2>By kind of turn</h2>\n<table>\n<tr><th>Turn</th><th>GEH under 5</th>"
            "<th>Counted</th><th>Share</th></tr>\n";
    for (std::size_t k = 0; k < 3; ++k)
        page += std::string("<tr><td>") + kTurnNames[k] + "</td>" +
                shareCell(m_tally.kindUnder[k], m_tally.kindCounted[k]) + "</tr>\n";
    page += "<tr><td>all</td>" + shareCell(m_tally.under, m_tally.counted) + "</tr>\n</table>\n";

    page += "<h2>By row</h2>\n<table>\n<tr><th>Share of the row&rsquo;s counted movements "
            "with GEH under 5</th><th>Rows</th><th>Share of rows</th></tr>\n";
    constexpr std::array<const char*, 4> kBands{"all of them", "85 % or more, not all",
                                                "50 % to under 85 %", "under 50 %"};
    for (std::size_t b = 0; b < 4; ++b)
        page += std::string("<tr><td>") + kBands[b] + "</td><td>" + std::to_string(m_rowBands[b]) +
                "</td><td>" + percent(m_rowBands[b], m_rowsCounted) + " %</td></tr>\n";
    page += "</table>\n";
    if (!m_worst.empty()) {
        std::vector<Worst> worst = m_worst;
        std::sort(worst.begin(), worst.end(), [](const Worst& a, const Worst& b) {
            if (a.share != b.share)
                return a.share < b.share;
            if (a.largest != b.largest)
                return a.largest > b.largest;
            return a.line < b.line;
        });
        page += "<p>The rows with the smallest share under 5 (at most " +
                std::to_string(kWorstRows) +
                "):</p>\n<table>\n<tr><th>Row</th><th>Line</th><th>GEH under 5</th>"
                "<th>Counted</th><th>Share</th><th>Largest GEH</th></tr>\n";
        for (const Worst& w : worst) {
            std::string largest;
            appendTwoDecimals(largest, w.largest, '.');
            page += "<tr><td>" + escaped(w.label) + "</td><td>" + std::to_string(w.line) + "</td>" +
                    shareCell(w.under, w.counted) + "<td>" + largest + "</td></tr>\n";
        }
        page += "</table>\n";
    }

    page += "<h2>Estimate against count</h2>\n<p>Both axes are logarithmic; values under 1 "
            "are drawn at 1. The green band holds the estimates within GEH 5 of the count; "
            "the dashed line is estimate = count.</p>\n<p class=\"key\">";
    for (std::size_t k = 0; k < 3; ++k)
        page += std::string("<span style=\"background:") + kTurnColours[k] + "\"></span>" +
                kTurnNames[k];
    page += "</p>\n";
    page += "<p>" + std::to_string(m_points.size()) + " of " + std::to_string(m_tally.counted) +
            " counted movements drawn";
    if (m_stride > 1)
        page += ": one in every " + std::to_string(m_stride) +
                " counted movements, evenly through the file, so that the page stays small";
    page += ".</p>\n" + scatter() + "</body>\n</html>\n";
    return page;
}

} // namespace stromarix::batch
