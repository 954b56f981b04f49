#pragma once
// A number that a 16-bit variable cannot hold refuses the press: the field
// turns red until a press accepts it again, and nothing else changes.
#include "model/panel_model.h"

inline void MarkRefused(Element& field) { field.setBackColour(colour::kRed); }

inline void MarkAccepted(Element& field) {
  if (field.backColour() == colour::kRed && field.initialBackColour() != colour::kRed)
    field.setBackColour(field.initialBackColour());
}
