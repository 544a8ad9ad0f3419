/*
 * Fixes where each control of the crossroads window stands and which cell it shows.
 * THoofdForm::CreateControls walks these tables once, creates a control per row and, where a row
 * has a member pointer, stores the control through it. In kFields and kDiffs the row's index is
 * the link to the sheet: field row i shows cell i, and difference row i shows cell
 * kVolumeCellCount + i, so row 2, Label8, shows cell 22. Reordering those rows would therefore
 * show and edit the wrong cells. Positions are relative to Panel2, except those of the buttons,
 * which stand on the window itself.
 */
#include "HoofdLayout.h"

namespace stromarix::ui {

namespace hoofd_layout {

// Pairs run west, north, east, south, unlike the cells, which start at the east arm. That does no
// harm here: these labels keep a fixed text, and no code looks them up by index. The name becomes
// only the object name.
const std::array<FixedLabelRow, 8> kArmLabels{{
    {"Label1", "in", {5, 160}},
    {"Label2", "uit", {5, 100}},
    {"Label6", "in", {200, 5}},
    {"Label7", "uit", {295, 5}},
    {"Label11", "in", {450, 125}},
    {"Label12", "uit", {450, 185}},
    {"Label16", "in", {250, 285}},
    {"Label17", "uit", {155, 285}},
}};

// Three rows per arm, for the right turn, straight on and the left turn, each arrow drawn in the
// direction of travel. The index also gives the object name, so row 0 becomes Image1. Nothing ties
// an arrow to its field but these numbers: Edit10 starts at x 65 and is 41 wide, so it ends at 106
// and its arrow at 110 leaves a gap of 4. Whoever moves a field must move its arrow too.
const std::array<ArrowRow, 12> kArrows{{
    {{341, 98}, pictures::Arrow::LeftThenUp},
    {{341, 123}, pictures::Arrow::Left},
    {{341, 148}, pictures::Arrow::LeftThenDown},
    {{293, 218}, pictures::Arrow::UpThenRight},
    {{248, 218}, pictures::Arrow::Up},
    {{203, 218}, pictures::Arrow::UpThenLeft},
    {{110, 183}, pictures::Arrow::RightThenDown},
    {{110, 158}, pictures::Arrow::Right},
    {{110, 133}, pictures::Arrow::RightThenUp},
    {{152, 69}, pictures::Arrow::DownThenLeft},
    {{197, 69}, pictures::Arrow::Down},
    {{242, 69}, pictures::Arrow::DownThenRight},
}};

// Per corner (north-west, north-east, south-west, south-east) its circle,
// then its square and its rectangle.
const std::array<TGreenShape, 12> kCorners{{
    {TGreenShape::Kind::Circle, {50, 5, 81, 86}},
    {TGreenShape::Kind::Rectangle, {85, 0, 46, 46}},
    {TGreenShape::Kind::Rectangle, {0, 0, 91, 88}},
    {TGreenShape::Kind::Circle, {335, 5, 80, 86}},
    {TGreenShape::Kind::Rectangle, {335, 0, 46, 46}},
    {TGreenShape::Kind::Rectangle, {375, 0, 91, 88}},
    {TGreenShape::Kind::Circle, {50, 210, 81, 86}},
    {TGreenShape::Kind::Rectangle, {0, 212, 91, 88}},
    {TGreenShape::Kind::Rectangle, {85, 255, 46, 45}},
    {TGreenShape::Kind::Circle, {335, 210, 81, 86}},
    {TGreenShape::Kind::Rectangle, {335, 255, 46, 45}},
    {TGreenShape::Kind::Rectangle, {375, 212, 91, 88}},
}};

} // namespace hoofd_layout

// In cell order, which is also the keyboard order.
const std::array<THoofdForm::FieldRow, kVolumeCellCount> THoofdForm::kFields{{
    {&THoofdForm::Edit1, "Edit1", {405, 120}, true},
    {&THoofdForm::Edit2, "Edit2", {360, 95}, false},
    {&THoofdForm::Edit3, "Edit3", {360, 120}, false},
    {&THoofdForm::Edit4, "Edit4", {360, 145}, false},
    {&THoofdForm::Edit113, "Edit113", {405, 180}, true},
    {&THoofdForm::Edit5, "Edit5", {235, 260}, true},
    {&THoofdForm::Edit6, "Edit6", {280, 235}, false},
    {&THoofdForm::Edit7, "Edit7", {235, 235}, false},
    {&THoofdForm::Edit8, "Edit8", {190, 235}, false},
    {&THoofdForm::Edit118, "Edit118", {140, 260}, true},
    {&THoofdForm::Edit9, "Edit9", {20, 155}, true},
    {&THoofdForm::Edit10, "Edit10", {65, 180}, false},
    {&THoofdForm::Edit11, "Edit11", {65, 155}, false},
    {&THoofdForm::Edit12, "Edit12", {65, 130}, false},
    {&THoofdForm::Edit103, "Edit103", {20, 95}, true},
    {&THoofdForm::Edit13, "Edit13", {185, 20}, true},
    {&THoofdForm::Edit14, "Edit14", {140, 45}, false},
    {&THoofdForm::Edit15, "Edit15", {185, 45}, false},
    {&THoofdForm::Edit16, "Edit16", {230, 45}, false},
    {&THoofdForm::Edit110, "Edit110", {280, 20}, true},
}};

// In cell order: EastInDiff, EastOutDiff, SouthInDiff ... NorthOutDiff.
const std::array<THoofdForm::DiffRow, 8> THoofdForm::kDiffs{{
    {&THoofdForm::Label14, "Label14", {440, 105}, true},
    {&THoofdForm::Label15, "Label15", {440, 165}, true},
    {&THoofdForm::Label8, "Label8", {280, 265}, false},
    {&THoofdForm::Label20, "Label20", {140, 245}, false},
    {&THoofdForm::Label4, "Label4", {20, 180}, false},
    {&THoofdForm::Label5, "Label5", {20, 120}, false},
    {&THoofdForm::Label19, "Label19", {175, 25}, true},
    {&THoofdForm::Label9, "Label9", {315, 45}, true},
}};

// In keyboard order, below the panel.
const std::array<THoofdForm::ButtonRow, 4> THoofdForm::kButtons{{
    {&THoofdForm::BitBtn3, "BitBtn3", "&Toedelen", 5, pictures::ButtonPicture::PointingHand},
    {&THoofdForm::BitBtn4, "BitBtn4", "&Kalibreren", 95, pictures::ButtonPicture::Gears},
    {&THoofdForm::BitBtn2, "BitBtn2", "&Help", 300, pictures::ButtonPicture::QuestionMark},
    {&THoofdForm::BitBtn1, "BitBtn1", "&Sluiten", 390, pictures::ButtonPicture::Door},
}};

} // namespace stromarix::ui
