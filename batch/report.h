#pragma once

// The GEH report: one self-contained HTML page (inline style and SVG, no
// script, nothing fetched) with the summary figures, the share of counted
// movements under GEH 5 by kind of turn and by row, the rows that fare worst
// each with a small picture of its crossroads, and a scatter plot of
// estimate against count on log axes with the GEH 5 band.

#include "format.h"

#include <stromarix/learn.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stromarix::batch {

// What one calculated row with counts brings to the report.
struct RowGeh {
    std::int64_t line = 0;
    std::string label;         // the row's key, or else its first field, to name it by
    std::uint16_t counted = 0; // bit i: movement i (sheet order) was counted
    std::uint16_t under = 0;   // bit i: and its GEH is under 5
    std::array<std::int32_t, 12> estimate{};
    std::array<double, 12> count{};
    double largest = 0; // the row's largest GEH
};

struct ReportInfo {
    std::string input;  // the input file's name, or "standard input"
    std::string start;  // how the first estimate was made
    std::string counts; // --counts: the file and its key ("counts.csv, by id"), or empty
    std::int64_t rows = 0;
    std::int64_t errors = 0;
    bool countColumns = false; // the input has count columns
    std::string program;       // the program and its version
    std::string date;          // when the report was made
};

// The local date and time, "2026-12-15 14:03", for ReportInfo::date.
std::string reportDate();

struct ScatterAxis; // where a value falls on the scatter plot's axes

class GehReport {
public:
    // Up to maxPoints points are drawn, and never fewer than half as many
    // when there are that many counted movements.
    explicit GehReport(std::size_t maxPoints = 4000);

    // Takes the rows in input order, so that the points drawn are every
    // k-th counted movement of the file.
    void add(const RowGeh& row);

    const GehTally& tally() const noexcept { return m_tally; }
    std::size_t pointsDrawn() const noexcept { return m_points.size(); }

    std::string html(const ReportInfo& info) const;

    // --turn-weights learn: the share under GEH 5 of the counted rows by
    // candidate straight weight, drawn as a curve with the chosen one marked.
    // Candidates without counted movements have no point on it.
    void setLearned(std::vector<Decimal> candidates, std::vector<GehTally> tallies,
                    std::size_t chosen);

private:
    struct Point {
        double count;
        std::int32_t estimate;
        std::uint8_t movement; // sheet order
        bool under;
        std::int64_t line;
        std::string label;
    };
    struct Worst {
        double share;
        RowGeh row;
    };
    void samplePoint(const RowGeh& row, std::size_t movement);
    // Keeps the row when it is among the kWorstRows with the smallest share
    // under 5.
    void keepIfWorst(const RowGeh& row, double share);
    std::string summary(const ReportInfo& info) const;
    std::string verdict(const ReportInfo& info) const;
    std::string learnedPart() const;
    std::string byTurnAndRow() const;
    std::string worstRows() const;
    std::string scatterPart() const;
    std::string scatter() const;
    std::string scatterPoints(const ScatterAxis& axis) const;
    std::string learnCurve() const;
    std::vector<Decimal> m_candidates;
    std::vector<GehTally> m_candidateTallies;
    std::size_t m_chosen = 0;

    std::size_t m_maxPoints;
    GehTally m_tally;
    std::int64_t m_rowsCounted = 0;
    std::array<std::int64_t, 4> m_rowBands{}; // all under; 85 % and up; 50 % and up; less
    std::vector<Point> m_points;
    std::int64_t m_stride = 1;
    std::int64_t m_seen = 0; // counted movements so far
    double m_largestValue = 1;
    std::vector<Worst> m_worst; // a heap, the best of the worst on top
};

} // namespace stromarix::batch
