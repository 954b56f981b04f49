#pragma once
// Text from outside (a web request, a broker's payload) is checked before
// anything reads it.
#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
