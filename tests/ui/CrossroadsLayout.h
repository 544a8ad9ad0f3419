#pragma once

// The crossroads window as it was drawn up: every position, size, colour and
// order its controls must have, written out here once, table by table, for
// the tests to hold the window against. Positions on the road surface are
// relative to it, as the window's own coordinates are not.

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <array>
#include <cstddef>
#include <string_view>

#include "Pictures.h"
#include "stromarix/volume_sheet.h"

namespace layout {

inline constexpr QSize kClient{480, 351};
inline constexpr QRgb kSilver = qRgb(192, 192, 192);
// The outer panel in the window, the road surface in the outer panel.
inline constexpr QRect kOuterPanel{5, 5, 470, 304};
inline constexpr QRect kRoad{2, 2, 466, 300};
inline constexpr QRgb kRoadGrey = qRgb(128, 128, 128);
inline constexpr QRgb kGreen = qRgb(0, 128, 0);
inline constexpr QRgb kBlue = qRgb(0, 0, 255);
inline constexpr QRgb kYellow = qRgb(255, 255, 0);
inline constexpr QRgb kWhite = qRgb(255, 255, 255);

// Per corner: its circle (the largest circle that fits the box, centred in
// it), then its two rectangles.
struct Corner {
    const char* name;
    QRect circle;
    std::array<QRect, 2> shapes;
};
inline constexpr std::array<Corner, 4> kCorners{{
    {"north-west", {50, 5, 81, 86}, {{{85, 0, 46, 46}, {0, 0, 91, 88}}}},
    {"north-east", {335, 5, 80, 86}, {{{335, 0, 46, 46}, {375, 0, 91, 88}}}},
    {"south-west", {50, 210, 81, 86}, {{{0, 212, 91, 88}, {85, 255, 46, 45}}}},
    {"south-east", {335, 210, 81, 86}, {{{335, 255, 46, 45}, {375, 212, 91, 88}}}},
}};

inline constexpr QSize kFieldSize{41, 21};
struct Field {
    const char* name;
    stromarix::Cell cell;
    QPoint topLeft;
    bool white; // otherwise the button face
    int keyboardOrder;
};
inline constexpr std::array<Field, stromarix::kVolumeCellCount> kFields{{
    {"Edit1", stromarix::Cell::EastIn, {405, 120}, true, 0},
    {"Edit2", stromarix::Cell::EastRight, {360, 95}, false, 1},
    {"Edit3", stromarix::Cell::EastStraight, {360, 120}, false, 2},
    {"Edit4", stromarix::Cell::EastLeft, {360, 145}, false, 3},
    {"Edit113", stromarix::Cell::EastOut, {405, 180}, true, 4},
    {"Edit5", stromarix::Cell::SouthIn, {235, 260}, true, 5},
    {"Edit6", stromarix::Cell::SouthRight, {280, 235}, false, 6},
    {"Edit7", stromarix::Cell::SouthStraight, {235, 235}, false, 7},
    {"Edit8", stromarix::Cell::SouthLeft, {190, 235}, false, 8},
    {"Edit118", stromarix::Cell::SouthOut, {140, 260}, true, 9},
    {"Edit9", stromarix::Cell::WestIn, {20, 155}, true, 10},
    {"Edit10", stromarix::Cell::WestRight, {65, 180}, false, 11},
    {"Edit11", stromarix::Cell::WestStraight, {65, 155}, false, 12},
    {"Edit12", stromarix::Cell::WestLeft, {65, 130}, false, 13},
    {"Edit103", stromarix::Cell::WestOut, {20, 95}, true, 14},
    {"Edit13", stromarix::Cell::NorthIn, {185, 20}, true, 15},
    {"Edit14", stromarix::Cell::NorthRight, {140, 45}, false, 16},
    {"Edit15", stromarix::Cell::NorthStraight, {185, 45}, false, 17},
    {"Edit16", stromarix::Cell::NorthLeft, {230, 45}, false, 18},
    {"Edit110", stromarix::Cell::NorthOut, {280, 20}, true, 19},
}};

// Labels in 12 pixels unless given; a difference label shows its cell and
// starts as "0". Only the two on green have a background of their own.
struct Label {
    const char* name;
    const char* text; // nullptr for a difference label
    stromarix::Cell cell;
    QPoint topLeft;
    QRgb colour;
    bool rightAligned;
    bool onGreen = false;
    int pixels = 12;
    bool underlined = false;
};
inline constexpr std::array<Label, 18> kLabels{{
    {"Label1", "in", {}, {5, 160}, kBlue, false},
    {"Label2", "uit", {}, {5, 100}, kBlue, false},
    {"Label6", "in", {}, {200, 5}, kBlue, false},
    {"Label7", "uit", {}, {295, 5}, kBlue, false},
    {"Label11", "in", {}, {450, 125}, kBlue, false},
    {"Label12", "uit", {}, {450, 185}, kBlue, false},
    {"Label16", "in", {}, {250, 285}, kBlue, false},
    {"Label17", "uit", {}, {155, 285}, kBlue, false},
    {"Label14", nullptr, stromarix::Cell::EastInDiff, {440, 105}, kYellow, true},
    {"Label15", nullptr, stromarix::Cell::EastOutDiff, {440, 165}, kYellow, true},
    {"Label8", nullptr, stromarix::Cell::SouthInDiff, {280, 265}, kYellow, false},
    {"Label20", nullptr, stromarix::Cell::SouthOutDiff, {140, 245}, kYellow, false},
    {"Label4", nullptr, stromarix::Cell::WestInDiff, {20, 180}, kYellow, false},
    {"Label5", nullptr, stromarix::Cell::WestOutDiff, {20, 120}, kYellow, false},
    {"Label19", nullptr, stromarix::Cell::NorthInDiff, {175, 25}, kYellow, true},
    {"Label9", nullptr, stromarix::Cell::NorthOutDiff, {315, 45}, kYellow, true},
    {"Label21", "Iteratie 0", {}, {5, 280}, kWhite, false, true},
    {"Label3", "https://www.stromarix.example", {}, {5, 5}, kWhite, false, true, 11, true},
}};

struct Arrow {
    QPoint topLeft;
    const char* beside;
    stromarix::pictures::Arrow direction;
};
inline constexpr std::array<Arrow, 12> kArrows{{
    {{341, 98}, "Edit2", stromarix::pictures::Arrow::LeftThenUp},
    {{341, 123}, "Edit3", stromarix::pictures::Arrow::Left},
    {{341, 148}, "Edit4", stromarix::pictures::Arrow::LeftThenDown},
    {{293, 218}, "Edit6", stromarix::pictures::Arrow::UpThenRight},
    {{248, 218}, "Edit7", stromarix::pictures::Arrow::Up},
    {{203, 218}, "Edit8", stromarix::pictures::Arrow::UpThenLeft},
    {{110, 183}, "Edit10", stromarix::pictures::Arrow::RightThenDown},
    {{110, 158}, "Edit11", stromarix::pictures::Arrow::Right},
    {{110, 133}, "Edit12", stromarix::pictures::Arrow::RightThenUp},
    {{152, 69}, "Edit14", stromarix::pictures::Arrow::DownThenLeft},
    {{197, 69}, "Edit15", stromarix::pictures::Arrow::Down},
    {{242, 69}, "Edit16", stromarix::pictures::Arrow::DownThenRight},
}};

// Below the panel, in the window's coordinates.
inline constexpr QSize kButtonSize{85, 25};
struct Button {
    const char* name;
    const char* caption;
    QPoint topLeft;
    int keyboardOrder;
};
inline constexpr std::array<Button, 4> kButtons{{
    {"BitBtn3", "&Toedelen", {5, 320}, 1},
    {"BitBtn4", "&Kalibreren", {95, 320}, 2},
    {"BitBtn2", "&Help", {300, 320}, 3},
    {"BitBtn1", "&Sluiten", {390, 320}, 4},
}};

// The field or difference label that shows each cell, in cell order.
inline constexpr std::array<const char*, stromarix::kCellCount> WidgetsByCell()
{
    std::array<const char*, stromarix::kCellCount> names{};
    for (const Field& f : kFields)
        names[static_cast<std::size_t>(stromarix::index(f.cell))] = f.name;
    for (const Label& l : kLabels)
        if (!l.text)
            names[static_cast<std::size_t>(stromarix::index(l.cell))] = l.name;
    return names;
}

} // namespace layout
