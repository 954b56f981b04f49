#pragma once
// The motion API's answers as JSON text, the same on every transport (the
// web API and MQTT): the status, a move taken and an arrival.
//
// status:  {"horizontal": AXIS, "vertical": AXIS, "energized": bool,
//           "profile": {"name": "...", "horizontal": {"min": deg|null, "max": deg|null},
//                       "vertical": {...}}}
// AXIS:    {"name": "pan", "steps": n, "degrees": x, "target": {"steps": n, "degrees": x},
//           "moving": bool, "speed": degrees per second, signed}
// move:    {"axis": "vertical", "steps": n, "degrees": x, "cut": bool[, "note": "..."]}
// arrival: {"axis": "vertical", "name": "tilt", "steps": n, "degrees": x}
#include <string>

#include "control/motion_status.h"

std::string MotionStatusJson(const MotionStatus& status);
std::string MoveResultJson(const MoveResult& result);
std::string ArrivalJson(const Arrival& arrival);
