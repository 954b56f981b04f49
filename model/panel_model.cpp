/*
 * Builds the panel's elements and relays their changes. Each Element registers itself with its
 * owning PanelModel as it is constructed, so elements() follows member declaration order. Each
 * setter stores a new value and then tells every observer, skipping writes that change nothing.
 * find scans that list by exact name.
 */
#include "model/panel_model.h"

#include <algorithm>


Element::Element(PanelModel& owner, std::string name, ElementKind kind, std::string text, Colour back,
                 std::int32_t interval)
    : owner_(owner),
      name_(std::move(name)),
      kind_(kind),
      text_(std::move(text)),
      back_(back),
      initialBack_(back),
      interval_(interval) {
  // Runs during PanelModel's own member initialisation; elements_ is declared before the Element
  // members, so it is already constructed when this push_back reaches it.
  owner_.registerElement(this);
}

// Writing what is already there changes nothing, and observers hear only of changes.
void Element::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  owner_.notify(*this, Attribute::Text);
}

// Shares text_ with setText, so a field's text and a button's caption are one stored value; only
// the reported attribute differs.
void Element::setCaption(std::string caption) {
  if (caption == text_) return;
  text_ = std::move(caption);
  owner_.notify(*this, Attribute::Caption);
}

void Element::setBackColour(Colour colour) {
  if (colour == back_) return;
  back_ = colour;
  owner_.notify(*this, Attribute::BackColour);
}

PanelModel::PanelModel() = default;

void PanelModel::removeObserver(PanelObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

Element* PanelModel::find(std::string_view name) {
  for (Element* element : elements_)
    if (element->name() == name) return element;
  return nullptr;
}

const Element* PanelModel::find(std::string_view name) const {
  for (const Element* element : elements_)
    if (element->name() == name) return element;
  return nullptr;
}

void PanelModel::notify(const Element& element, Attribute attribute) {
  for (PanelObserver* observer : observers_) observer->elementChanged(element, attribute);
}
