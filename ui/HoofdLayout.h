#pragma once

// The crossroads window's layout: names, positions, sizes and colours of its
// controls, as tables the window builds itself from. What the controls do is
// in HoofdUnit.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

#include "Controls.h"
#include "HoofdUnit.h"
#include "Pictures.h"

namespace stromarix::ui {

struct THoofdForm::FieldRow {
    QLineEdit* THoofdForm::*member;
    const char* name;
    QPoint topLeft;
    bool white; // a total to type; the others show movements
};

struct THoofdForm::DiffRow {
    TLabel* THoofdForm::*member;
    const char* name;
    QPoint topLeft;
    bool rightAligned;
};

struct THoofdForm::ButtonRow {
    QPushButton* THoofdForm::*member;
    const char* name;
    const char* caption;
    int left;
    pictures::ButtonPicture picture;
};

namespace hoofd_layout {

inline constexpr QSize kClientSize{480, 351};
// The outer panel with its bevel, and the road surface inside it.
inline constexpr QRect kPanel1{5, 5, 470, 304};
inline constexpr QRect kPanel2{2, 2, 466, 300};
inline constexpr QSize kFieldSize{41, 21};
inline constexpr QSize kButtonSize{85, 25};
inline constexpr int kButtonTop = 320;
inline constexpr QSize kButtonIconSize{16, 16};
inline constexpr QPoint kPassLabel{5, 280}; // Label21
inline constexpr QPoint kWebAddress{5, 5};  // Label3
inline constexpr int kLabelPixels = 12;
inline constexpr int kFormPixels = 11; // the form and the web address

inline const QColor kSilver(192, 192, 192);
inline const QColor kBlue(0, 0, 255);
inline const QColor kYellow(255, 255, 0);
inline const QColor kWhite(255, 255, 255);
inline const QColor kBevelDark(128, 128, 128);

// Arm and role names for the fields' and labels' accessible names.
inline constexpr std::array<const char*, 4> kArmNames{"Oost", "Zuid", "West", "Noord"};
inline constexpr std::array<const char*, 5> kRoleNames{"in", "rechtsaf", "rechtdoor", "linksaf",
                                                       "uit"};

struct FixedLabelRow {
    const char* name;
    const char* text;
    QPoint topLeft;
};

// "in" and "uit" beside each arm's entry and exit.
extern const std::array<FixedLabelRow, 8> kArmLabels;

struct ArrowRow {
    QPoint topLeft;
    pictures::Arrow arrow;
};

// Beside Edit2, Edit3, Edit4, Edit6 ... Edit16, in that order.
extern const std::array<ArrowRow, 12> kArrows;

// The green corners on the road surface, in Panel2's coordinates.
extern const std::array<TGreenShape, 12> kCorners;

} // namespace hoofd_layout

} // namespace stromarix::ui
