/*
 * Holds the window's layout as compile-time tables and hands them out read-only. The tables cover
 * every element with its position, size, colours, font letter and flags, the straight lines drawn
 * over the window, and the keyboard focus order, all keyed by the elements' external names. A
 * front-end walks LayoutItems in order to stack elements bottom first, reads framed items'
 * positions from their frame's corner, draws LayoutLines and moves focus by FocusOrder. Font turns
 * the one-letter font code stored in each item into a face, size and weight.
 */
#include "model/layout_table.h"

#include <array>

namespace {
using namespace layout_flag;
using colour::kBlue;
using colour::kButtonFace;
using colour::kButtonText;
using colour::kWhite;
using K = LayoutKind;

// Short names for the window's background and text colours, used by fields and lamps; txt_TIMER
// and txt_BATT_SAV take the background colour as their text colour.
constexpr Colour kBackground = colour::kWindowBackground;
constexpr Colour kText = colour::kWindowText;

// Inside each target frame (frame coordinates): captions, fields, button.
#define TARGET_FRAME(frame, hField, vField, button, hCaption, vCaption, buttonText)                          \
  LayoutItem{hCaption,    K::Caption,  120, 360,      1215,        255,  "Horizontal",                       \
             kButtonFace, kButtonText, 'A', kCentred, Shape::None, frame},                                   \
      LayoutItem{vCaption,    K::Caption,  120, 960,      1215,        255,  "Vertical",                     \
                 kButtonFace, kButtonText, 'A', kCentred, Shape::None, frame},                               \
      LayoutItem{hField, K::Field, 1320, 240, 855, 375, "", kBackground, kText, 'G', 0, Shape::None, frame}, \
      LayoutItem{vField, K::Field, 1320, 840, 855, 375, "", kBackground, kText, 'G', 0, Shape::None, frame}, \
      LayoutItem {                                                                                           \
    button, K::Button, 240, 1440, 1935, 975, buttonText, colour::kGreen, kButtonText, 'F', 0, Shape::None,   \
        frame                                                                                                \
  }

// Items in stacking order, bottom first: a later item paints over an earlier one, so the lamp
// captions follow their lamps and each frame precedes the five items TARGET_FRAME adds to it (two
// captions, two fields, a button). Those five are measured from the frame's corner: txt_HA's left
// of 1320 puts it 1320 twips (88 px) inside FrameA, 1560 twips from the window's edge. Omitted
// members take LayoutItem's defaults, and flags combine by bits, so kCentred | kBorder is 5.
// Label1 sits 120 twips inside D0 on both axes, which centres its 255-twip square in the 495-twip
// lamp.
constexpr auto kItems = std::to_array<LayoutItem>({
    // --- Drawn elements: outlines, pictures and lamps. ---
    {"Shape4", K::Outline, 10680, 240, 4455, 4095, "", 0, kText, 'A', 0, Shape::Rectangle},
    {"Shape9", K::Outline, 3360, 6840, 1935, 1815, "", 0, kText, 'A', 0, Shape::Oval},
    {"Shape2", K::Outline, 8520, 6840, 1935, 1815, "", 0, kText, 'A', 0, Shape::Oval},
    {"Shape5", K::Outline, 360, 7800, 2655, 855, "", 0, kText, 'A', 0, Shape::Rectangle},
    {"Shape6", K::Outline, 5520, 7800, 2655, 855, "", 0, kText, 'A', 0, Shape::Rectangle},
    {"Image1", K::Picture, 12480, 5160, 2655, 1935, "", 0, 0, 'A', 0, Shape::None, {}, "stepper_motor"},
    {"Image2", K::Picture, 12480, 7080, 2655, 1695, "", 0, 0, 'A', 0, Shape::None, {}, "bench_setup"},
    {"Image_STOP",
     K::Picture,
     10680,
     7080,
     1725,
     1725,
     "",
     0,
     0,
     'A',
     kNaturalSize,
     Shape::None,
     {},
     "stop_sign"},
    {"Image_H_DEC", K::Picture, 480, 6720, 1050, 1005, "", 0, 0, 'A', 0, Shape::None, {}, "arrow_left"},
    {"Image_H_INC", K::Picture, 1680, 6720, 1050, 1005, "", 0, 0, 'A', 0, Shape::None, {}, "arrow_right"},
    {"Image_V_DEC", K::Picture, 5640, 6720, 1170, 1005, "", 0, 0, 'A', 0, Shape::None, {}, "arrow_down"},
    {"Image_V_INC", K::Picture, 6960, 6720, 1125, 1005, "", 0, 0, 'A', 0, Shape::None, {}, "arrow_up"},
    {"LED_MIN", K::Lamp, 360, 6720, 135, 975, "", kBackground, kText, 'A', 0, Shape::Rectangle},
    {"LED_MAX", K::Lamp, 2760, 6720, 135, 975, "", kBackground, kText, 'A', 0, Shape::Rectangle},
    {"D0", K::Lamp, 4080, 6840, 495, 495, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D2", K::Lamp, 4800, 7440, 495, 495, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D1", K::Lamp, 4080, 8160, 495, 495, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D3", K::Lamp, 3360, 7440, 495, 615, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D4", K::Lamp, 9240, 6840, 495, 615, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D6", K::Lamp, 9960, 7440, 495, 495, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D5", K::Lamp, 9240, 8160, 615, 495, "", kBackground, kText, 'A', 0, Shape::Circle},
    {"D7", K::Lamp, 8520, 7440, 495, 495, "", kBackground, kText, 'A', 0, Shape::Circle},

    // --- Coloured panels, then the captions that sit on them. ---
    {"Label28", K::Caption, 12480, 1800, 2655, 735, "", colour::kCyan, kButtonText, 'A'},
    {"Label29", K::Caption, 12480, 2640, 2655, 735, "", colour::kYellow, kButtonText, 'A'},
    {"Label33", K::Caption, 360, 5280, 1695, 615, "", kBlue, kButtonText, 'A'},
    {"Label34", K::Caption, 5520, 5280, 1695, 615, "", kBlue, kButtonText, 'A'},
    {"Label32", K::Caption, 240, 8880, 3615, 975, "", kBlue, kButtonText, 'A'},
    {"Label2", K::Caption, 3960, 8880, 4095, 975, "", kBlue, kButtonText, 'A'},
    {"Label23", K::Caption, 240, 240, 10335, 1335,
     "          Velborne             (Horizontal &&Vertical Movements)", kBlue, colour::kHighlightText, 'B',
     kCentred},
    {"Timer_Interval", K::Caption, 12360, 1800, 1395, 570, "Cycle(s) Completed", 0, kButtonText, 'A',
     kCentred | kTransparent},
    {"Label5", K::Caption, 12585, 2640, 1185, 645, "Preset Cycles", 0, kButtonText, 'A',
     kCentred | kTransparent},
    {"Label6", K::Caption, 11310, 3480, 1995, 360, "Step Rate (ms)", 0, kButtonText, 'F',
     kCentred | kTransparent},
    {"Label31", K::Caption, 10800, 3960, 3195, 360, "Intermission (seconds)", 0, kButtonText, 'F',
     kCentred | kTransparent},
    {"Label35", K::Caption, 10680, 4440, 4455, 615, "Power Management", kBlue, kWhite, 'C', kCentred},
    {"command_h", K::Caption, 360, 5400, 1695, 375, "Command", 0, colour::kActiveTitleText, 'F',
     kCentred | kTransparent},
    {"actual_h", K::Caption, 360, 6000, 1695, 495, "Actual", colour::kYellow, kButtonText, 'F',
     kCentred | kBorder},
    {"Label26", K::Caption, 480, 7920, 2415, 375, "Range: -25 to +25 steps", kButtonFace, kButtonText, 'A'},
    {"Label27", K::Caption, 480, 8280, 2415, 375, "(-45 deg to +45 deg)", kButtonFace, kButtonText, 'A',
     kCentred},
    {"command_v", K::Caption, 5520, 5400, 1695, 375, "Command", kBlue, kWhite, 'F', kCentred},
    {"actual_v", K::Caption, 5520, 6000, 1695, 495, "Actual", colour::kYellow, kButtonText, 'F',
     kCentred | kBorder},
    {"Label3", K::Caption, 5640, 7920, 2415, 375, "1 step = 1.8 deg", kButtonFace, kButtonText, 'A',
     kCentred},
    {"Label4", K::Caption, 5640, 8280, 2415, 375, "1 revolution = 200 steps", kButtonFace, kButtonText, 'A',
     kCentred},
    {"Label30", K::Caption, 8160, 8880, 2415, 975, "Seconds Timer", kBlue, colour::kHighlightText, 'A',
     kCentred},
    {"Label25", K::Caption, 10680, 8880, 1695, 975, "Battery Saver", kBlue, colour::kHighlightText, 'A',
     kCentred},
    // Lamp captions, each above its lamp.
    {"Label1", K::Caption, 4200, 6960, 255, 255, "D0", 0, kButtonText, 'J', kTransparent},
    {"Label13", K::Caption, 4920, 7560, 255, 255, "D2", 0, kButtonText, 'J', kTransparent},
    {"Label12", K::Caption, 4200, 8280, 255, 255, "D1", 0, kButtonText, 'J', kTransparent},
    {"Label11", K::Caption, 3480, 7680, 255, 255, "D3", 0, kButtonText, 'J', kTransparent},
    {"Label10", K::Caption, 9360, 6960, 255, 255, "D4", 0, kButtonText, 'J', kTransparent},
    {"Label9", K::Caption, 10080, 7560, 255, 255, "D6", 0, kButtonText, 'J', kTransparent},
    {"Label8", K::Caption, 9360, 8280, 255, 255, "D5", 0, kButtonText, 'J', kTransparent},
    {"Label7", K::Caption, 8640, 7560, 255, 255, "D7", 0, kButtonText, 'J', kTransparent},

    // --- Frames, fields and buttons, above every drawn element. ---
    {"FrameA", K::Frame, 240, 1680, 2415, 2655, "Frame A", kButtonFace, kButtonText, 'I'},
    {"Frame1", K::Frame, 2880, 1680, 2415, 2655, "Frame B", kButtonFace, kButtonText, 'I'},
    {"Frame2", K::Frame, 5520, 1680, 2415, 2655, "Frame C", kButtonFace, kButtonText, 'I'},
    {"Frame3", K::Frame, 8160, 1680, 2415, 2655, "Frame D", kButtonFace, kButtonText, 'I'},
    TARGET_FRAME("FrameA", "txt_HA", "txt_VA", "cmd_A", "Label14", "Label15", "Target A"),
    TARGET_FRAME("Frame1", "txt_HB", "txt_VB", "cmd_B", "Label17", "Label16", "Target B"),
    TARGET_FRAME("Frame2", "txt_HC", "txt_VC", "cmd_C", "Label18", "Label19", "Target C"),
    TARGET_FRAME("Frame3", "txt_HD", "txt_VD", "cmd_D", "Label21", "Label20", "Holster D"),

    {"cmd_AUTO", K::Button, 10800, 360, 4215, 1215, "Automation", colour::kGreen, kButtonText, 'B'},
    {"cmd_SEQUENCE", K::Button, 10800, 1800, 1575, 1575, "Sequence A-B-C-D", colour::kYellow, kButtonText,
     'F'},
    {"txt_AUTO", K::Field, 13920, 1920, 1095, 450, "", kBackground, kText, 'E'},
    {"txt_CYCLE", K::Field, 13920, 2760, 1095, 495, "", colour::kYellow, kText, 'E'},
    {"txt_interval", K::Field, 13920, 3360, 1095, 480, "", kBackground, kText, 'F'},
    {"txt_DELAY", K::Field, 13920, 3840, 1095, 435, "", kBackground, kText, 'F'},
    {"Text2", K::Field, 240, 4440, 10335, 675, "Individual Axial Controls", kBlue, kWhite, 'C'},

    {"txt_command_h", K::Field, 2040, 5280, 855, 645, "", colour::kLightGray, kText, 'D'},
    {"cmd_H", K::Button, 3000, 5280, 2295, 1215, "HORIZONTAL CONTROL", colour::kGreen, kButtonText, 'F'},
    {"txt_actual_h", K::Field, 2040, 6000, 855, 495, "", colour::kYellow, kText, 'D'},
    {"cmd_RESET_H", K::Button, 3960, 7440, 735, 615, "Zero Calc", colour::kActiveBorder, kButtonText, 'H'},
    {"txt_command_v", K::Field, 7200, 5280, 975, 645, "", colour::kLightGray, kText, 'D'},
    {"cmd_V", K::Button, 8280, 5280, 2175, 1215, "VERTICAL CONTROL", colour::kGreen, kButtonText, 'F'},
    {"txt_actual_v", K::Field, 7200, 5970, 975, 525, "", colour::kYellow, kText, 'D'},
    {"cmd_RESET_V", K::Button, 9120, 7440, 735, 615, "Zero Calc", colour::kActiveBorder, kButtonText, 'H'},

    {"cmd_ENERGIZE", K::Button, 10800, 5280, 1575, 615, "Energize", colour::kGreen, kButtonText, 'E'},
    {"cmd_POWER_IND", K::Button, 10800, 6000, 1575, 975, "POWER Indicator", kButtonFace, kButtonText, 'F'},

    {"txt_DATE", K::Field, 240, 9015, 3615, 750, "", kBlue, kWhite, 'B', kNoBorder},
    {"txt_TIME", K::Field, 3960, 9015, 4095, 750, "", kBlue, kWhite, 'B', kNoBorder},
    {"txt_TIMER", K::Field, 8160, 9180, 2295, 555, "", kBlue, kBackground, 'C', kNoBorder},
    {"txt_BATT_SAV", K::Field, 10680, 9210, 1695, 480, "", kBlue, kBackground, 'D', kNoBorder},
    {"cmd_BATT_MANAGER", K::Button, 12480, 8880, 2655, 975, "Batt Saver ON/OFF", colour::kGreen, kButtonText,
     'D'},
});
#undef TARGET_FRAME

// Straight lines in window twips from (x1, y1) to (x2, y2). Line1, Line2, Line3 and Line6 bound
// the axial-control area from x 240 to 10560 and y 5160 to 8760, just below Text2, which ends at
// 4440 + 675 = 5115. Line4 at x 5400 splits that area between the horizontal controls, which start
// at 360, and the vertical ones, which start at 5520.
constexpr auto kLines = std::to_array<LayoutLine>({
    {"Line1", 10560, 5160, 240, 5160},
    {"Line2", 240, 5160, 240, 8760},
    {"Line3", 240, 8760, 10560, 8760},
    {"Line6", 10560, 5160, 10560, 8760},
    {"Line4", 5400, 5160, 5400, 8760},
    {"Line8", 10680, 5160, 10680, 8760},
    {"Line9", 10680, 5160, 15120, 5160},
    {"Line10", 15120, 5160, 15120, 8760},
});

// Names here must match item names exactly. The list follows neither stacking nor reading order:
// txt_actual_v comes first, so it has the focus at start, and the two Zero Calc buttons come last.
// Only fields and buttons appear here; captions, lamps and pictures do not.
constexpr auto kFocusOrder = std::to_array<std::string_view>({
    "txt_actual_v", "txt_command_v", "txt_actual_h", "txt_command_h",
    "txt_interval", "cmd_H",         "cmd_V",        "Text2",
    "cmd_ENERGIZE", "cmd_POWER_IND", "cmd_A",        "txt_HA",
    "txt_VA",       "txt_VB",        "txt_HB",       "cmd_B",
    "cmd_C",        "txt_HC",        "txt_VC",       "cmd_SEQUENCE",
    "txt_TIMER",    "txt_DATE",      "txt_TIME",     "txt_VD",
    "txt_HD",       "cmd_D",         "txt_BATT_SAV", "cmd_BATT_MANAGER",
    "cmd_AUTO",     "txt_CYCLE",     "txt_AUTO",     "txt_DELAY",
    "cmd_RESET_V",  "cmd_RESET_H",
});
}  // namespace

// The spans view the namespace's constexpr arrays, which live for the whole program, so callers
// may keep them; nothing is copied, and the tables cannot be changed through them.
std::span<const LayoutItem> LayoutItems() { return kItems; }
std::span<const LayoutLine> LayoutLines() { return kLines; }
// Holds 34 names; their order in the span is the order in which focus moves through them.
std::span<const std::string_view> FocusOrder() { return kFocusOrder; }

// Maps an item's font letter to a face, size and weight. Any letter without a case, 'A' and
// unknown ones alike, gets the 12-point bold serif default, so an unknown letter in a table falls
// back without an error. Sizes are in points, so 27.75 pt is 555 twips.
FontSpec Font(char letter) {
  switch (letter) {
    // B to H are all bold serif, largest first; B serves the title banner, the Automation button
    // and the date and time fields.
    case 'B': return {true, 27.75, true};
    case 'C': return {true, 24, true};
    case 'D': return {true, 20.25, true};
    case 'E': return {true, 18, true};
    case 'F': return {true, 15.75, true};
    case 'G': return {true, 14.25, true};
    case 'H': return {true, 9.75, true};
    // The only face that is not bold; only the four frames use I, for their captions.
    case 'I': return {false, 8.25, false};
    case 'J': return {false, 8.25, true};
    default: return {true, 12, true};  // A: the window's default.
  }
}
