// Sound cues: fire and forget. A cue cuts short what its own player still
// plays and starts its file from the beginning; the two players sound
// independently of each other.
#include "core/form1.h"

namespace {
void Cue(Element& player, const char* file) {
  player.setCommand("Close");
  player.setFileName(file);
  player.setCommand("Open");
  player.setCommand("Play");
}
}  // namespace

void Form1::CueArrow() { Cue(MMCWAVE, "arrow_x.wav"); }
void Form1::CueBell() { Cue(MMCWAVE, "bell.wav"); }
void Form1::CueComplete() { Cue(MMCWAVE, "complete.wav"); }
void Form1::CueNotify() { Cue(MMCWAVE_2, "notify.wav"); }
void Form1::CueChimes() { Cue(MMCWAVE_2, "CHIMES.WAV"); }
