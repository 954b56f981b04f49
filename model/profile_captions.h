#pragma once
// The captions that describe the motors, made from a mount profile: the
// horizontal range in steps and degrees, the vertical step angle and steps
// per revolution. Without a profile every caption is as laid out.
#include <string>

#include "model/layout_table.h"
#include "model/mount_profile.h"

// What `item` shows under `profile` (null: its laid-out text).
std::string CaptionText(const LayoutItem& item, const MountProfile* profile);

// A number of degrees or steps as the captions show it: at most four
// significant digits, no trailing zeros ("0.08789", "45", "2048").
std::string ShortNumber(double value);
