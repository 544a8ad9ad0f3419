/*
 * Collects GEH figures row by row and turns them into one HTML page with its style and SVG
 * pictures inline. A row passed to add updates the running tally, the row bands, a thinned sample
 * of points and a heap of the worst rows, so what is kept stays bounded however long the input is.
 * The html method then only reads that state and joins the sections, so it comes after the last
 * add, and after setLearned if the learned weight is to be shown. Throughout, bit m of a row's
 * counted and under masks speaks for movement m, and movementAt(m) leads to its arm and turn.
 */
#include "report.h"

#include <stromarix/volume_sheet.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace stromarix::batch {

namespace {

// Bounds both the heap kept while rows come in and the table on the page. Each table row carries a
// whole picture, so a larger number makes the page grow by more than a line of text per row.
constexpr std::size_t kWorstRows = 20;
// Indexed by turnOf, as turnName is, so the bars, the points and the key under the scatter plot
// agree on a colour.
constexpr std::array<const char*, kTurnCount> kTurnColours{"#1f6fb4", "#e07b00", "#8a3ab9"};
constexpr const char* kFailColour = "#c40000";

// For text and for double-quoted attributes; a single quote passes unchanged, so the result does
// not belong in a single-quoted attribute. Bytes beyond ASCII pass as they are, which suits the
// page's utf-8 charset. Apply it once only: a second pass would turn "&lt;" into "&amp;lt;".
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

// Takes exactly two numbers, which is why longer SVG elements are written in several calls. A
// format that uses one of them is fine, since printf ignores surplus arguments.
void appendf(std::string& out, const char* format, double a, double b)
{
    char text[256];
    // snprintf returns the length it wanted, not the length it wrote, and a negative number on
    // failure. The clamp appends nothing on failure and at most the 255 characters that fit, so
    // the read never runs past the buffer.
    const int n = std::snprintf(text, sizeof text, format, a, b);
    out.append(text, std::min(static_cast<std::size_t>(std::max(0, n)), sizeof text - 1));
}

// Orders the kept worst rows so that the heap's top is the one to drop
// first: the highest share under 5, then the smallest largest GEH.
bool better(double shareA, double largestA, double shareB, double largestB)
{
    // Strict, so rows equal in both figures are not better than each other: the heap functions
    // require that, and a newcomer that merely ties with the top does not push it out.
    return shareA != shareB ? shareA < shareB : largestA > largestB;
}

std::string shareCell(std::int64_t part, std::int64_t whole)
{
    return "<td>" + std::to_string(part) + "</td><td>" + std::to_string(whole) + "</td><td>" +
           percent(part, whole) + " %</td>";
}

// "South right".
std::string movementName(std::size_t m)
{
    const Cell c = movementAt(m);
    return std::string(armName(armOf(c))) + " " + std::string(turnName(turnOf(c)));
}

// A count as written: whole, or with the decimals it needs (12.5), at most
// two, rounded as printf rounds the number itself.
std::string countText(double count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", count);
    std::string s = text;
    // Stops at the point at the latest, so zeros of the whole part survive: "100.00" becomes
    // "100." and then "100", "12.50" becomes "12.5", and "0.00" becomes "0".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// "estimate 52, count 25, GEH 4.35", the GEH as the GEH columns write it.
std::string comparison(std::int32_t estimate, double count, bool under)
{
    std::string text =
        "estimate " + std::to_string(estimate) + ", count " + countText(count) + ", GEH ";
    appendGeh(text, geh(estimate, count).value_or(0), under, '.');
    return text;
}

// The movement with the row's largest GEH, among the counted ones.
std::size_t largestMovement(const RowGeh& row)
{
    // Starting below zero lets a counted movement with GEH 0 be taken. On a tie the lowest
    // movement number stays, and a row without counted movements gives 0, so the answer means
    // something only when at least one is counted.
    std::size_t largest = 0;
    double value = -1;
    for (std::size_t m = 0; m < kMovementCount; ++m) {
        const double g = geh(row.estimate[m], row.count[m]).value_or(0);
        if ((row.counted >> m & 1) != 0 && g > value) {
            value = g;
            largest = m;
        }
    }
    return largest;
}

// A crossroads of 132 px with north at the top. Each arm's three entering
// movements are bars along the arm, outwards from the middle, in the lanes
// that traffic keeping right takes (right turns at the kerb); a bar's length
// is the estimate and the black tick across it the count, both against the
// row's largest value. Red: GEH 5 or more; grey: not counted.
std::string crossroads(const RowGeh& row)
{
    constexpr double kMiddle = 66;
    constexpr double kHalfRoad = 16;
    constexpr double kLane = 10;
    constexpr double kLength = 48;
    // Starts at 1 so that a row of zeros does not divide by zero further down. A count enters only
    // when its bit is set; an uncounted movement contributes its estimate alone.
    double top = 1;
    for (std::size_t m = 0; m < kMovementCount; ++m)
        top = std::max({top, static_cast<double>(row.estimate[m]),
                        (row.counted >> m & 1) != 0 ? row.count[m] : 0.0});
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"132\" height=\"132\" "
                      "class=\"junction\"><path d=\"M50 0h32v50h50v32h-50v50h-32v-50h-50v-32h50z\" "
                      "fill=\"#e6e6e6\"/>\n";
    // Outwards along each arm, East, South, West, North; a driver entering
    // there has his right hand at the outward direction turned a quarter back.
    constexpr std::array<std::array<double, 2>, 4> kOut{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    for (std::size_t m = 0; m < kMovementCount; ++m) {
        const Cell c = movementAt(m);
        const auto [ox, oy] = kOut[armIndex(armOf(c))];
        // The outward direction (ox, oy) turned a quarter, with y growing downwards as in SVG. On
        // the East arm (1, 0) becomes (0, -1), up the page: a driver entering there heads west and
        // has north on the right.
        const double rx = oy;
        const double ry = -ox;
        // Turn 0 lies one lane towards the kerb, turn 1 in the middle and turn 2 one lane the
        // other way. On the East arm turn 0 starts at x = 66 + 16 = 82 and y = 66 - 10 = 56,
        // inside the road drawn from y = 50 to 82.
        const double lane = kLane * (1.0 - static_cast<double>(turnOf(c)));
        const double x0 = kMiddle + ox * kHalfRoad + rx * lane;
        const double y0 = kMiddle + oy * kHalfRoad + ry * lane;
        const bool counted = (row.counted >> m & 1) != 0;
        const bool under = (row.under >> m & 1) != 0;
        // The largest value gets the full 48 px, which ends at 66 + 16 + 48 = 130, just inside the
        // 132 px picture. An estimate of 52 with a top of 104 gets 24 px.
        const double e = kLength * row.estimate[m] / top;
        svg += "<g><title>" + movementName(m) + ": " +
               (counted ? comparison(row.estimate[m], row.count[m], under)
                        : "estimate " + std::to_string(row.estimate[m]) + ", not counted") +
               "</title>";
        appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", x0, y0);
        appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke-width=\"7\" stroke=\"", x0 + ox * e,
                y0 + oy * e);
        // Being uncounted is tested first: the under bit says nothing about such a movement, and
        // an unset one would paint it red as a failure.
        svg += !counted ? "#9a9a9a" : under ? kTurnColours[turnOf(c)] : kFailColour;
        svg += "\"/>";
        if (counted) {
            // The tick uses the same scale as the bar, so a bar that ends short of its tick is an
            // estimate below the count. It reaches 5 px to either side, a little beyond the 7 px
            // bar, and so stays visible on top of it.
            const double k = kLength * row.count[m] / top;
            const double kx = x0 + ox * k;
            const double ky = y0 + oy * k;
            appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", kx - rx * 5, ky - ry * 5);
            appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000\" stroke-width=\"2\"/>",
                    kx + rx * 5, ky + ry * 5);
        }
        svg += "</g>\n";
    }
    svg += "<text x=\"128\" y=\"44\" text-anchor=\"end\">E</text><text x=\"88\" y=\"128\">S</text>"
           "<text x=\"4\" y=\"98\">W</text><text x=\"44\" y=\"12\" "
           "text-anchor=\"end\">N</text>\n</svg>";
    return svg;
}

const char* const kStyle =
    "body{font-family:sans-serif;margin:2em;max-width:60em;color:#222}\n"
    "table{border-collapse:collapse;margin:0.5em 0 1.5em}\n"
    "th,td{border:1px solid #bbb;padding:0.25em 0.7em;text-align:right}\n"
    "th:first-child,td:first-child{text-align:left}\n"
    "td.junction{padding:2px}\n"
    ".made{color:#555;margin-top:-0.5em}\n"
    ".meets{color:#17692a;font-weight:bold}.below{color:#a31d1d;font-weight:bold}\n"
    "svg text{font:13px sans-serif}svg.junction text{font:bold 11px sans-serif;fill:#777}\n"
    ".key span{display:inline-block;width:0.8em;height:0.8em;border-radius:50%;"
    "margin:0 0.3em 0 1em;vertical-align:-0.05em}\n"
    ".key span.fails{background:#fff;border:2px solid #c40000;width:0.6em;height:0.6em}\n";

} // namespace

// Where a value falls on either axis of the scatter plot, in pixels from
// the frame's low end. 0 to 1 takes a narrow linear strip of its own and 1
// to 10^decades the rest, logarithmic; room is left beyond both ends so
// that no point is cut by the frame.
struct ScatterAxis {
    static constexpr double kLength = 560;
    static constexpr double kLeft = 70; // the frame's place on the page
    static constexpr double kTop = 20;
    static constexpr double kPad = 10;
    static constexpr double kStrip = 30;
    int decades = 1;

    // Both branches meet at 40 px for v = 1. With three decades, 0 falls at 10, 0.5 at 25, 100 at
    // 40 + 2/3 * 510 = 380 and 1000 at 550, leaving 10 px of the 560 free. Negative values count
    // as 0, which the lower edge of the GEH band relies on; values above the top run on past the
    // frame.
    double pos(double v) const
    {
        if (v < 1)
            return kPad + std::max(v, 0.0) * kStrip;
        return kPad + kStrip + std::log10(v) / decades * (kLength - 2 * kPad - kStrip);
    }
    double x(double v) const { return kLeft + pos(v); }
    // Turned over because SVG counts y downwards: 0 lands at 570, near the bottom of the frame,
    // and larger values higher up.
    double y(double v) const { return kTop + kLength - pos(v); }
    double top() const { return std::pow(10.0, decades); }
};

// Local time to the minute. When the time cannot be converted the text stays empty, and html then
// leaves out the " on ..." part.
std::string reportDate()
{
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
    return text;
}

// At least two, because thinning keeps the first of every pair: a list of one would keep its only
// point and the next push would exceed the limit.
GehReport::GehReport(std::size_t maxPoints) : m_maxPoints(std::max<std::size_t>(maxPoints, 2))
{
    m_points.reserve(m_maxPoints);
}

// Movements without a count are passed over, and a row with none of them counted leaves no trace
// in the figures. The others each go to the tally and are offered to the sample, then the row as a
// whole is put in a band.
void GehReport::add(const RowGeh& row)
{
    int counted = 0;
    int under = 0;
    for (std::size_t m = 0; m < kMovementCount; ++m) {
        if ((row.counted >> m & 1) == 0)
            continue;
        const bool u = (row.under >> m & 1) != 0;
        m_tally.add(static_cast<int>(turnOf(movementAt(m))), u);
        ++counted;
        under += u ? 1 : 0;
        // Taken from each counted movement, also those the sample leaves out, so the scale of the
        // scatter plot does not depend on which points were kept.
        m_largestValue =
            std::max({m_largestValue, row.count[m], static_cast<double>(row.estimate[m])});
        samplePoint(row, m);
    }
    if (counted == 0)
        return;
    // Counted together with exactly one band, so the four bands add up to m_rowsCounted and their
    // percentages share that whole.
    ++m_rowsCounted;
    // Whole-number products keep the limits exact. Of 12 counted movements, 12 under give band 0;
    // 11 give 1100 >= 1020 and band 1; 10 give 1000 < 1020 but 20 >= 12 and band 2; 5 give 10 < 12
    // and band 3. The order of the tests matters, since a full row would pass the later ones too.
    ++m_rowBands[under == counted              ? 0
                 : 100 * under >= 85 * counted ? 1
                 : 2 * under >= counted        ? 2
                                               : 3];
    // A row with all its counted movements under 5 is never listed among the worst, even when
    // there are fewer bad rows than places.
    if (under < counted)
        keepIfWorst(row, static_cast<double>(under) / counted);
}

// Every m_stride-th counted movement becomes a point; when the points are
// full, every other one goes and the stride doubles.
void GehReport::samplePoint(const RowGeh& row, std::size_t m)
{
    // m_seen numbers the counted movements from 0 and goes up whether or not this one is kept; the
    // points held are those whose number is a multiple of m_stride.
    if (m_seen++ % m_stride != 0)
        return;
    if (m_points.size() == m_maxPoints) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < m_points.size(); k += 2)
            m_points[kept++] = std::move(m_points[k]);
        m_points.resize(kept);
        m_stride *= 2;
        // The movement that found the list full has to fit the doubled stride as well. With room
        // for 3, the list holds numbers 0, 1 and 2 when number 3 arrives; 0 and 2 stay, the stride
        // becomes 2, and 3 is dropped while 4 will be taken.
        if ((m_seen - 1) % m_stride != 0)
            return;
    }
    m_points.push_back({row.count[m], row.estimate[m], static_cast<std::uint8_t>(m),
                        (row.under >> m & 1) != 0, row.line, row.label});
}

// Keeps a heap whose front is the least bad of the rows held, so a full heap needs one comparison
// to turn a row away. The row is copied only once it has earned its place.
void GehReport::keepIfWorst(const RowGeh& row, double share)
{
    const bool room = m_worst.size() < kWorstRows;
    // pop_heap and push_heap must use this same order, or the front is no longer the row to drop
    // first.
    auto cmp = [](const Worst& a, const Worst& b) {
        return better(a.share, a.row.largest, b.share, b.row.largest);
    };
    if (!room && !better(share, row.largest, m_worst.front().share, m_worst.front().row.largest))
        return;
    if (!room) {
        // Moves the front to the back, where pop_back can remove it, and restores the heap among
        // the rest. With a front at share 0.75, a new row at 0.5 takes its place and one at 0.8
        // has already been refused.
        std::pop_heap(m_worst.begin(), m_worst.end(), cmp);
        m_worst.pop_back();
    }
    m_worst.push_back({share, row});
    std::push_heap(m_worst.begin(), m_worst.end(), cmp);
}

namespace {

// The GEH 5 band: 2 d^2 = 25 (2 C + d) gives d = (25 +- sqrt(625 + 400 C)) / 4;
// then the line estimate = count, which the axes make the diagonal.
std::string gehBand(const ScatterAxis& axis)
{
    constexpr int kSteps = 120;
    // The 0 covers the linear strip; the others run from 1 to the axis top in equal steps of the
    // exponent, which are equal steps on the logarithmic axis, so the curve is equally smooth
    // along its length.
    std::vector<double> counts{0};
    for (int i = 0; i <= kSteps; ++i)
        counts.push_back(std::pow(axis.top(), static_cast<double>(i) / kSteps));
    std::string upper;
    std::string lower;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double c = counts[i];
        // For a count of 0 this gives (25 + 25) / 4 = 12.5, and an estimate of 12.5 against 0 is
        // indeed GEH 5. Near the top of the axis the edge runs beyond the frame, where the clip
        // path in scatter cuts it.
        appendf(upper, "%.1f,%.1f ", axis.x(c), axis.y(c + (25 + std::sqrt(625 + 400 * c)) / 4));
        // The lower edge runs backwards, from the largest count to 0, so that the two lists joined
        // go round the polygon without crossing. Below a count of 12.5 the edge is negative (about
        // -0.75 for a count of 1), which the axis draws at 0.
        const double cl = counts[counts.size() - 1 - i];
        appendf(lower, "%.1f,%.1f ", axis.x(cl), axis.y(cl + (25 - std::sqrt(625 + 400 * cl)) / 4));
    }
    std::string svg =
        "<polygon fill=\"#bfe3bf\" fill-opacity=\"0.7\" points=\"" + upper + lower + "\"/>\n";
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", axis.x(0), axis.y(0));
    appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#4a8a4a\" stroke-dasharray=\"4 3\"/>\n",
            axis.x(axis.top()), axis.y(axis.top()));
    return svg;
}

// Ticks and labels at 0 and at every power of ten, with faint grid lines;
// a dotted line parts the strip from 0 to 1 from the logarithmic rest.
std::string scatterAxes(const ScatterAxis& axis)
{
    const double low = ScatterAxis::kTop + ScatterAxis::kLength;
    const double left = ScatterAxis::kLeft;
    std::string svg;
    // The round with d = -1 stands for the value 0, which is no power of ten; it gets its ticks
    // and labels but no grid lines.
    for (int d = -1; d <= axis.decades; ++d) {
        const double v = d < 0 ? 0 : std::pow(10.0, d);
        const char* grid = d == 0 ? " stroke-dasharray=\"2 2\"" : "";
        if (d >= 0) {
            appendf(svg, "<line x1=\"%.1f\" x2=\"%.1f\" ", axis.x(v), axis.x(v));
            appendf(svg, "y1=\"%.0f\" y2=\"%.0f\" stroke=\"#e4e4e4\"", ScatterAxis::kTop, low);
            svg += std::string(grid) + "/>";
            appendf(svg, "<line y1=\"%.1f\" y2=\"%.1f\" ", axis.y(v), axis.y(v));
            appendf(svg, "x1=\"%.0f\" x2=\"%.0f\" stroke=\"#e4e4e4\"", left,
                    left + ScatterAxis::kLength);
            svg += std::string(grid) + "/>\n";
        }
        char label[32];
        std::snprintf(label, sizeof label, "%.0f", v);
        appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", axis.x(v), low);
        appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>", axis.x(v), low + 6);
        appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", axis.x(v), low + 22);
        svg += std::string(label) + "</text>\n";
        appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" ", left - 6, axis.y(v));
        appendf(svg, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>", left, axis.y(v));
        appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", left - 10, axis.y(v) + 5);
        svg += std::string(label) + "</text>\n";
    }
    return svg;
}

} // namespace

// The points under GEH 5 first, then the others on top of them, larger and
// ringed, so that they stand out however many there are. Each says what it
// is when pointed at.
std::string GehReport::scatterPoints(const ScatterAxis& axis) const
{
    std::string svg;
    // SVG paints in document order, so a second pass over the same points is what puts the failing
    // ones on top.
    for (const bool under : {true, false}) {
        for (const Point& p : m_points) {
            if (p.under != under)
                continue;
            const std::size_t turn = turnOf(movementAt(p.movement));
            appendf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" ", axis.x(p.count), axis.y(p.estimate));
            svg += std::string("fill=\"") + kTurnColours[turn] +
                   (under ? "\" r=\"3.5\" fill-opacity=\"0.6\">"
                          : "\" r=\"5\" stroke=\"" + std::string(kFailColour) +
                                "\" stroke-width=\"2.5\" class=\"fails\">");
            // The label comes from the row and is escaped here; the movement and the comparison
            // are texts made by this code.
            svg += "<title>" + escaped(p.label) + " (line " + std::to_string(p.line) +
                   "): " + movementName(p.movement) + ", " +
                   comparison(p.estimate, p.count, p.under) + "</title></circle>\n";
        }
    }
    return svg;
}

std::string GehReport::scatter() const
{
    ScatterAxis axis;
    // Rounds up to whole decades, at least one. The small subtraction keeps an exact power of ten
    // from gaining an empty decade when its logarithm comes out a hair too large: 1000 gives 3
    // decades, 1001 gives 4.
    axis.decades = std::max(1, static_cast<int>(std::ceil(std::log10(m_largestValue) - 1e-9)));
    const double size = ScatterAxis::kLength;
    const double left = ScatterAxis::kLeft;
    const double top = ScatterAxis::kTop;
    std::string svg;
    svg.reserve(m_points.size() * 160 + 16384);
    appendf(svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "role=\"img\" aria-label=\"estimate against count\">\n",
            left + size + 20, top + size + 60);
    // The id must be unique in the page; the plot is drawn once and the other pictures define no
    // ids.
    appendf(svg, "<defs><clipPath id=\"plot\"><rect x=\"%.0f\" y=\"%.0f\" ", left, top);
    appendf(svg, "width=\"%.0f\" height=\"%.0f\"/></clipPath></defs>\n", size, size);
    appendf(svg, "<rect x=\"%.0f\" y=\"%.0f\" ", left, top);
    appendf(svg, "width=\"%.0f\" height=\"%.0f\" fill=\"#fff\" stroke=\"#888\"/>\n", size, size);
    // Only the band and the points are clipped. The axes stay outside the group because their
    // ticks and labels lie beyond the frame.
    svg += "<g clip-path=\"url(#plot)\">\n" + gehBand(axis) + scatterPoints(axis) + "</g>\n" +
           scatterAxes(axis);
    appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">count</text>\n",
            left + size / 2, top + size + 48);
    // The rotation turns about the text's own anchor, so the 20 and 300 in the format must equal
    // the two arguments; 300 is the middle of the frame, 20 + 560 / 2, and has to follow if the
    // frame moves.
    appendf(svg,
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
            "transform=\"rotate(-90 20 300)\">estimate</text>\n",
            20.0, 300.0);
    svg += "</svg>\n";
    return svg;
}

// The two lists run in parallel and chosen indexes both, so they must be of equal length with
// chosen inside them; nothing here checks that.
void GehReport::setLearned(std::vector<Decimal> candidates, std::vector<GehTally> tallies,
                           std::size_t chosen)
{
    m_candidates = std::move(candidates);
    m_candidateTallies = std::move(tallies);
    m_chosen = chosen;
}

// Share under GEH 5 against the straight weight k on a log axis from 1 to 16.
std::string GehReport::learnCurve() const
{
    constexpr double kWidth = 560;
    constexpr double kHeight = 240;
    constexpr double kLeft = 70;
    constexpr double kTop = 20;
    // Divides by the counted movements, so it is called only for candidates that have some; for
    // the chosen one learnedPart has made sure of that.
    auto shareOf = [&](std::size_t i) {
        const GehTally& t = m_candidateTallies[i];
        return 100.0 * static_cast<double>(t.under) / static_cast<double>(t.counted);
    };
    double floor = 100;
    for (std::size_t i = 0; i < m_candidateTallies.size(); ++i)
        if (m_candidateTallies[i].counted > 0)
            floor = std::min(floor, shareOf(i));
    // The axis starts one full step of ten below the lowest share's own ten, but not under 0: a
    // lowest share of 73 gives 60, and 5 gives 0. Even when the lowest is 100 it starts at 90, so
    // y never divides by zero.
    const double bottom = std::max(0.0, std::floor(floor / 10) * 10 - 10);
    // Each doubling of k takes a quarter of the width: 1 falls at 70, 2 at 210, 4 at 350 and 16 at
    // 630, the right edge.
    auto x = [&](double k) { return kLeft + std::log2(k) / 4 * kWidth; };
    auto y = [&](double share) {
        return kTop + kHeight - (share - bottom) / (100 - bottom) * kHeight;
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
    // A candidate without counted movements has no share and is left out; the line then joins its
    // neighbours directly.
    for (std::size_t i = 0; i < m_candidates.size(); ++i)
        if (m_candidateTallies[i].counted > 0)
            appendf(svg, "%.1f,%.1f ", x(toDouble(m_candidates[i])), y(shareOf(i)));
    svg += "\"/>\n";
    // 3, where the weight stays unless the counts clearly ask for another.
    appendf(svg, "<line x1=\"%.1f\" x2=\"%.1f\" ", x(3), x(3));
    appendf(svg, "y1=\"%.0f\" y2=\"%.0f\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>\n", kTop,
            kTop + kHeight);
    const double chosenX = x(toDouble(m_candidates[m_chosen]));
    const double chosenY = y(shareOf(m_chosen));
    appendf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#a31d1d\"/>\n", chosenX, chosenY);
    // The label goes above the dot, except within 30 px of the frame's top, where it goes below: a
    // share of 100 puts the dot at y = 20 and the text at 38.
    appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#a31d1d\">", chosenX + 9,
            chosenY + (chosenY < kTop + 30 ? 18 : -9));
    svg += "k = " + escaped(decimalText(m_candidates[m_chosen])) + "</text>\n";
    svg += "</svg>\n";
    return svg;
}

std::string GehReport::summary(const ReportInfo& info) const
{
    return "<p><b>Input:</b> " + escaped(info.input) + "<br>\n" +
           (info.counts.empty() ? "" : "<b>Counts:</b> " + escaped(info.counts) + "<br>\n") +
           "<b>First estimate:</b> " + escaped(info.start) +
           "</p>\n<table class=\"figures\">\n<tr><th>Rows</th><td>" + std::to_string(info.rows) +
           "</td></tr>\n<tr><th>Rows in error</th><td>" + std::to_string(info.errors) +
           "</td></tr>\n<tr><th>Rows with counts</th><td>" + std::to_string(m_rowsCounted) +
           "</td></tr>\n<tr><th>Counted movements</th><td>" + std::to_string(m_tally.counted) +
           "</td></tr>\n<tr><th>GEH under 5</th><td>" + std::to_string(m_tally.under) + " (" +
           percent(m_tally.under, m_tally.counted) + " %)</td></tr>\n</table>\n";
}

std::string GehReport::verdict(const ReportInfo& info) const
{
    std::string page;
    // The reasons for having nothing to compare run from the most specific to the most general:
    // rows in error, then count columns without a counted movement, then no count columns at all.
    // The later tests rely on the earlier ones having failed.
    if (m_tally.counted == 0 && info.countColumns && info.errors > 0)
        page =
            "<p class=\"below\">No counted row could be estimated: " + std::to_string(info.errors) +
            (info.errors == 1 ? " row ended" : " rows ended") +
            " in error, and the output&rsquo;s message column says why.</p>\n";
    else if (m_tally.counted == 0 && info.countColumns)
        page = "<p class=\"below\">The count columns hold no counted movement to compare "
               "with.</p>\n";
    else if (m_tally.counted == 0)
        page = "<p class=\"below\">The input has no counted movements to compare with: give "
               "them in the columns EastRightCount ... NorthLeftCount.</p>\n";
    else
        page = std::string("<p class=\"") + (m_tally.meetsAim() ? "meets" : "below") + "\">" +
               escaped(describeTally(m_tally)) + ".</p>\n";
    return page + "<p>GEH = &radic;(2 (M &minus; C)&sup2; / (M + C)), M the estimate and C the "
                  "count. An estimate is commonly taken as good when GEH is under 5 for at "
                  "least 85 % of the counted movements.</p>\n";
}

std::string GehReport::learnedPart() const
{
    // The test for an empty list comes first because without setLearned there is no tally to
    // index. The section is left out as well when the chosen weight has no counted movements,
    // which learnCurve could not draw.
    if (m_candidates.empty() || m_candidateTallies[m_chosen].counted == 0)
        return {};
    // The text repeats the rule by which k was chosen, yet this class is merely handed the choice,
    // so the wording must change along with that rule.
    return "<h2>The learned straight weight</h2>\n<p>The rows with counts taught the "
           "straight weight: each candidate k estimated them as --turn-weights 1,k,1 "
           "would. The curve is the share of their counted movements with GEH under 5; "
           "the dot is the k taken, the one nearest 3 among those within 2 "
           "percentage points of the best share. In-sample: these rows taught k.</p>\n" +
           learnCurve();
}

std::string GehReport::byTurnAndRow() const
{
    std::string page = "<h2>By kind of turn</h2>\n<table>\n<tr><th>Turn</th><th>GEH under 5</th>"
                       "<th>Counted</th><th>Share</th></tr>\n";
    for (std::size_t k = 0; k < kTurnCount; ++k)
        page += "<tr><td>" + std::string(turnName(k)) + "</td>" +
                shareCell(m_tally.kindUnder[k], m_tally.kindCounted[k]) + "</tr>\n";
    page += "<tr><td>all</td>" + shareCell(m_tally.under, m_tally.counted) + "</tr>\n</table>\n";
    page += "<h2>By row</h2>\n<table>\n<tr><th>Share of the row&rsquo;s counted movements "
            "with GEH under 5</th><th>Rows</th><th>Share of rows</th></tr>\n";
    // In the order of the band numbers that add assigns; the limits there and these texts have to
    // change together.
    constexpr std::array<const char*, 4> kBands{"all of them", "85 % or more, not all",
                                                "50 % to under 85 %", "under 50 %"};
    for (std::size_t b = 0; b < 4; ++b)
        page += std::string("<tr><td>") + kBands[b] + "</td><td>" + std::to_string(m_rowBands[b]) +
                "</td><td>" + percent(m_rowBands[b], m_rowsCounted) + " %</td></tr>\n";
    return page + "</table>\n";
}

std::string GehReport::worstRows() const
{
    if (m_worst.empty())
        return {};
    // A copy, since the method leaves the report unchanged and the heap promises only its front,
    // not a sorted order.
    std::vector<Worst> worst = m_worst;
    std::sort(worst.begin(), worst.end(), [](const Worst& a, const Worst& b) {
        if (a.share != b.share)
            return a.share < b.share;
        if (a.row.largest != b.row.largest)
            return a.row.largest > b.row.largest;
        // The line number settles full ties, so the same rows always come out in the same order.
        return a.row.line < b.row.line;
    });
    std::string page =
        "<p>The rows with the smallest share under 5 (at most " + std::to_string(kWorstRows) +
        "). In each picture the bars are the estimates of the movements that enter by each "
        "arm, right turns at the kerb, and the black tick across a bar is the count; "
        "<span class=\"below\">red</span>: GEH 5 or more, grey: not counted.</p>\n<table>\n"
        "<tr><th>Row</th><th>Line</th><th>GEH under 5</th><th>Counted</th><th>Share</th>"
        "<th>Largest GEH</th><th>Estimate and count</th></tr>\n";
    for (const Worst& w : worst) {
        // Agrees with the count made in add only as long as no under bit is set for an uncounted
        // movement.
        const int counted = std::popcount(w.row.counted);
        const int under = std::popcount(w.row.under);
        // The movement is looked up again, whereas the figure beside it is the row's own largest;
        // the two belong together only if that figure covers the counted movements alone.
        const std::size_t m = largestMovement(w.row);
        std::string largest;
        appendGeh(largest, w.row.largest, (w.row.under >> m & 1) != 0, '.');
        page += "<tr><td>" + escaped(w.row.label) + "</td><td>" + std::to_string(w.row.line) +
                "</td>" + shareCell(under, counted) + "<td>" + largest + " (" + movementName(m) +
                ")</td><td class=\"junction\">" + crossroads(w.row) + "</td></tr>\n";
    }
    return page + "</table>\n";
}

std::string GehReport::scatterPart() const
{
    std::string page =
        "<h2>Estimate against count</h2>\n<p>Both axes are logarithmic from 1 on; 0 to 1 has "
        "a narrow strip of its own at the start of each. The green band holds the estimates "
        "within GEH 5 of the count; the dashed line is estimate = count. A point names its "
        "row and movement when pointed at.</p>\n<p class=\"key\">";
    for (std::size_t k = 0; k < kTurnCount; ++k)
        page += std::string("<span style=\"background:") + kTurnColours[k] + "\"></span>" +
                std::string(turnName(k));
    page += "<span class=\"fails\"></span>ringed: GEH 5 or more, drawn on top</p>\n<p>" +
            std::to_string(m_points.size()) + " of " + std::to_string(m_tally.counted) +
            " counted movements drawn";
    // A stride of 1 means the list never filled up, so each counted movement is drawn and the
    // remark is left out.
    if (m_stride > 1)
        page += ": one in every " + std::to_string(m_stride) +
                " counted movements, evenly through the file, so that the page stays small";
    return page + ".</p>\n" + scatter();
}

std::string GehReport::html(const ReportInfo& info) const
{
    std::string page;
    page.reserve(m_points.size() * 200 + 65536);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>GEH report: " +
            escaped(info.input) + "</title>\n<style>\n" + kStyle +
            "</style>\n</head>\n<body>\n<h1>GEH report</h1>\n";
    // Without a program name the whole line goes, the date included; without a date only its own
    // part does.
    if (!info.program.empty())
        page += "<p class=\"made\">Made by " + escaped(info.program) +
                (info.date.empty() ? "" : " on " + escaped(info.date)) + ".</p>\n";
    // Sections with nothing to show come back empty, together with their headings, so they can be
    // joined here without further tests.
    page += "<h2>Summary</h2>\n" + summary(info) + verdict(info) + learnedPart() + byTurnAndRow() +
            worstRows() + scatterPart() + "</body>\n</html>\n";
    return page;
}

} // namespace stromarix::batch
