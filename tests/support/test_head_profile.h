#pragma once
// The mount profile the motion API's tests move: a head whose axes are
// named pan and tilt, quick ramps (90 degrees a second, reached in a
// quarter second), in `drive` (wave: 1.8 degrees a step, half: 0.9). Each
// test sets the limits it needs.
#include "model/mount_profile.h"

inline MountProfile TestHeadProfile(DriveMode drive) {
  MountProfile profile = ClassicProfile();
  profile.name = "test head";
  profile.horizontal.name = "pan";
  profile.vertical.name = "tilt";
  for (AxisProfile* axis : {&profile.horizontal, &profile.vertical}) {
    axis->drive = drive;
    axis->maxSpeed = 90;       // Degrees/s.
    axis->acceleration = 360;  // Degrees/s².
    axis->startSpeed = 9;
  }
  return profile;
}
