#pragma once
#include <cstdint>

// Colour values as the panel stores them: RGB laid out 0x00BBGGRR (red in the
// lowest byte, so 255 is red and 16711680 is blue), or a system colour,
// 0x80000000 plus a role number, resolved by the window when it draws.
using Colour = std::uint32_t;

namespace colour {
inline constexpr Colour kRed = 255;
inline constexpr Colour kGreen = 65280;
inline constexpr Colour kYellow = 65535;
inline constexpr Colour kBlue = 16711680;
inline constexpr Colour kCyan = 16776960;
inline constexpr Colour kWhite = 16777215;
inline constexpr Colour kLightGray = 14737632;

inline constexpr Colour kSystemFlag = 0x80000000;
inline constexpr Colour kWindowBackground = 0x80000005;
inline constexpr Colour kWindowText = 0x80000008;
inline constexpr Colour kActiveTitleText = 0x80000009;
inline constexpr Colour kActiveBorder = 0x8000000A;
inline constexpr Colour kHighlightText = 0x8000000E;
inline constexpr Colour kButtonFace = 0x8000000F;
inline constexpr Colour kButtonText = 0x80000012;

constexpr bool isSystemColour(Colour c) { return (c & kSystemFlag) != 0; }
}  // namespace colour
