#pragma once
// The shared secret every API call and WebSocket must present. It lives in a
// file only its owner can read, is made on first use from the kernel's
// secure random source, and is compared in constant time so the time a
// refusal takes says nothing about how much of a guess was right.
#include <optional>
#include <string>
#include <string_view>

// $XDG_CONFIG_HOME/stepper-panel/token, or ~/.config/stepper-panel/token.
std::string DefaultTokenPath();

// Reads the token from `path`, or creates the file (mode 0600, its folder
// 0700) with a new token of 256 random bits written as 64 hex digits. Empty,
// with `error` naming what failed and what to do, when the file cannot be
// read or made, is readable by others, or holds fewer than 32 characters.
std::optional<std::string> LoadOrCreateToken(const std::string& path, std::string& error);

// True when `offered` equals `secret`. Its time depends only on the secret's
// length, never on where the first difference is.
bool TokenMatches(std::string_view offered, std::string_view secret);
