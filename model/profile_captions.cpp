/*
 * Rewrites the four captions that describe the motors from a mount profile and leaves every other
 * item's text as laid out. A null profile, or one that moves like the classic panel, keeps every
 * laid-out caption.
 */
#include "model/profile_captions.h"

#include <cstdio>

std::string ShortNumber(double value) {
  char text[32];
  // %.4g switches to exponent form from 10000 up, so 20000 steps shows as "2e+04".
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string CaptionText(const LayoutItem& item, const MountProfile* profile) {
  if (profile == nullptr || MovesLikeThePanelItself(*profile)) return std::string(item.text);
  const AxisProfile& horizontal = profile->horizontal;
  const AxisProfile& vertical = profile->vertical;
  auto signedNumber = [](double value) {
    // Positive values get a '+'; negatives carry printf's '-', and zero gets neither. For example,
    // limits of -25 and 25 at 1.8 deg a step read "-25 to +25" and "(-45 deg to +45 deg)".
    std::string text = value > 0 ? "+" : "";
    return text += ShortNumber(value);
  };
  if (item.name == "Label26") {
    if (!horizontal.minimum || !horizontal.maximum) return "Range: no limits";
    return "Range: " + signedNumber(*horizontal.minimum) + " to " + signedNumber(*horizontal.maximum) +
           " steps";
  }
  if (item.name == "Label27") {
    if (!horizontal.minimum || !horizontal.maximum) return "";
    std::string text = "(";
    return text += signedNumber(horizontal.degreesOf(*horizontal.minimum)) + " deg to " +
                   signedNumber(horizontal.degreesOf(*horizontal.maximum)) + " deg)";
  }
  if (item.name == "Label3") return "1 step = " + ShortNumber(vertical.degreesPerStep()) + " deg";
  if (item.name == "Label4") return "1 revolution = " + ShortNumber(vertical.stepsPerRevolution()) + " steps";
  return std::string(item.text);
}
