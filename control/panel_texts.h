#pragma once
// The texts the panel shows and the files it plays, as operators, scripts and
// golden files know them. Kept exactly, in one place.
#include <string_view>

namespace panel_text {
inline constexpr std::string_view kPowerOn = "POWER ON";
inline constexpr std::string_view kPowerOff = "Power OFF";
inline constexpr std::string_view kSaverOnCaption = "Batt Saver ON/OFF";
inline constexpr std::string_view kSaverOffCaption = "Batt Saver OFF/ON";
inline constexpr std::string_view kSaverOff = "OFF";
inline constexpr std::string_view kSaverActivated = "Activated";

// Error 999: the port could not be opened, or a write failed.
inline constexpr int kPortErrorNumber = 999;
inline constexpr std::string_view kOpenFailed = "Cannot initialize IO library; Please close VB & Come back twice";
inline constexpr std::string_view kWriteFailedHead = "Error calling vbOut";
}  // namespace panel_text

namespace cue_file {
inline constexpr std::string_view kArrow = "arrow_x.wav";
inline constexpr std::string_view kBell = "bell.wav";
inline constexpr std::string_view kComplete = "complete.wav";
inline constexpr std::string_view kNotify = "notify.wav";
inline constexpr std::string_view kChimes = "CHIMES.WAV";
inline constexpr std::string_view kEngineStart = "engine starting.wav";
}  // namespace cue_file
