#pragma once
// Checks on untrusted text made before anything else reads it: well-formed
// UTF-8, JSON nesting within a depth the parser can take without a deep
// recursion, and element names without control characters.
#include <cstddef>
#include <string_view>

#include "model/utf8.h"


// The deepest nesting of arrays and objects in `json`, counted outside
// strings; stops counting once past `limit` (returns limit + 1).
std::size_t JsonDepth(std::string_view json, std::size_t limit);

// True when `text` holds a C0 control character or DEL.
bool HasControlCharacter(std::string_view text);
