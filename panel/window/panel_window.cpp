/*
 * Builds the Qt window from the layout table and keeps it in step with the panel model. build()
 * makes one widget per layout item, in table order, parents it to the background or to the item's
 * frame, and records it by name in widgets_; when the model has an element of that name it also
 * goes into bound_. Lamp captions are then re-placed, the outline layer is slotted into the
 * stacking order, and the focus chain is set. Model writes come back through elementChanged, the
 * operator's typing goes into the model as it happens, and clicks leave as the clicked signal.
 */
#include "panel/window/panel_window.h"

#include <QCloseEvent>

#include "panel/layout_table.h"
#include "panel/window/caption_widget.h"
#include "panel/window/colours.h"
#include "panel/window/frame_widget.h"
#include "panel/window/outline_layer.h"
#include "panel/window/panel_field.h"
#include "panel/window/widgets.h"

namespace {

// Each of the four values is divided on its own and rounded down, so an item narrower than
// kTwipsPerPixel twips gets a width of zero.
QRect pixels(const LayoutItem& item) {
  return QRect(item.left / kTwipsPerPixel, item.top / kTwipsPerPixel, item.width / kTwipsPerPixel,
               item.height / kTwipsPerPixel);
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Items in different frames never count as inside each other; edges may touch, so a caption
// exactly as large as its lamp is inside it.
bool inside(const LayoutItem& inner, const LayoutItem& outer) {
  return inner.frame == outer.frame && inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

void paintField(QLineEdit* field, Colour back, Colour fore) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, ResolveColour(back));
  palette.setColor(QPalette::Text, ResolveColour(fore));
  field->setPalette(palette);
}

}  // namespace

QFont PanelFont(char letter) {
  const FontSpec wanted = Font(letter);
  QFont font(wanted.serif ? "Liberation Serif" : "Liberation Sans");
  font.setStyleHint(wanted.serif ? QFont::Serif : QFont::SansSerif);
  // Points are 1/72 inch and the layout assumes 96 pixels per inch: 8 points gives qRound(10.67) =
  // 11 pixels.
  font.setPixelSize(qRound(wanted.points * 96.0 / 72.0));
  font.setBold(wanted.bold);
  return font;
}

PanelWindow::PanelWindow(PanelModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(qt(kWindowCaption));
  setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
  setFont(PanelFont('A'));
  // Observing starts only once build() has filled bound_; the widgets took their first values
  // straight from the model.
  build();
  model_.addObserver(this);
}

PanelWindow::~PanelWindow() { model_.removeObserver(this); }

QWidget* PanelWindow::widgetNamed(std::string_view name) const {
  const auto found = widgets_.find(name);
  return found == widgets_.end() ? nullptr : found->second;
}

// A lamp's caption lies within the lamp's box, but its own box is not centred
// on the lamp: it takes the lamp's box and centres its letters in it.
void PanelWindow::placeLampCaptions() {
  // Every caption is checked against every lamp; a caption inside more than one lamp ends up with
  // the last one's box.
  for (const LayoutItem& caption : LayoutItems()) {
    if (caption.kind != LayoutKind::Caption || caption.text.empty()) continue;
    for (const LayoutItem& lamp : LayoutItems()) {
      if (lamp.kind != LayoutKind::Lamp || !inside(caption, lamp)) continue;
      auto* widget = static_cast<CaptionWidget*>(widgetNamed(caption.name));
      widget->setGeometry(pixels(lamp));
      widget->setPlacement(CaptionWidget::Placement::OnInk);
    }
  }
}

// Outlines go above the captions' backgrounds and the pictures (which would
// hide them, e.g. the lines framing the power block under its pictures) but
// below the captions' letters and below the fields, buttons and frames.
void PanelWindow::layOutlines(QWidget* background) {
  // A child of the background made after all the widgets, so it starts above every sibling until
  // stackUnder moves it.
  auto* layer = new OutlineLayer(background);
  layer->setGeometry(background->rect());
  for (const LayoutLine& line : LayoutLines())
    layer->addLine(QLine(line.x1 / kTwipsPerPixel, line.y1 / kTwipsPerPixel, line.x2 / kTwipsPerPixel,
                         line.y2 / kTwipsPerPixel));
  QWidget* lowestAbove = nullptr;
  for (const LayoutItem& item : LayoutItems()) {
    // Items inside a frame are children of that frame, not siblings of the layer, so they take no
    // part in the stacking here.
    if (!item.frame.empty()) continue;
    if (item.kind == LayoutKind::Outline) layer->addShape(pixels(item), item.shape);
    if (item.kind == LayoutKind::Caption)
      layer->addCaption(static_cast<const CaptionWidget*>(widgetNamed(item.name)));
    const bool above =
        item.kind == LayoutKind::Field || item.kind == LayoutKind::Button || item.kind == LayoutKind::Frame;
    // Siblings made earlier lie lower, so the first field, button or frame in table order is the
    // lowest of them, and stacking under it puts the layer below all of them. With none, the layer
    // stays on top.
    if (above && lowestAbove == nullptr) lowestAbove = widgetNamed(item.name);
  }
  if (lowestAbove != nullptr) layer->stackUnder(lowestAbove);
}

void PanelWindow::build() {
  auto* background = new PanelBackground(this);
  background->setGeometry(rect());
  for (const LayoutItem& item : LayoutItems()) {
    // A frame's contents find it by name, so a Frame item has to come before its contents in the
    // table; otherwise widgetNamed gives null and the widget is made without a parent.
    QWidget* parent = item.frame.empty() ? static_cast<QWidget*>(background) : widgetNamed(item.frame);
    QWidget* widget = makeWidget(item, parent);
    widget->setObjectName(qt(item.name));
    widget->setGeometry(pixels(item));
    widget->setFont(PanelFont(item.font));
    widgets_[item.name] = widget;
    // Items with no model element of the same name are kept only in widgets_.
    if (Element* element = model_.find(item.name)) bound_[element] = widget;
  }
  placeLampCaptions();
  layOutlines(background);
  QWidget* previous = nullptr;
  // Names without a widget are skipped; the first one found takes the keyboard focus and each
  // later one is chained after the one before.
  for (std::string_view name : FocusOrder()) {
    QWidget* widget = widgetNamed(name);
    if (widget == nullptr) continue;
    widget->setFocusPolicy(Qt::StrongFocus);
    if (previous != nullptr)
      setTabOrder(previous, widget);
    else
      widget->setFocus();
    previous = widget;
  }
}

QWidget* PanelWindow::makeWidget(const LayoutItem& item, QWidget* parent) {
  Element* element = model_.find(item.name);
  switch (item.kind) {
    case LayoutKind::Field: {
      auto* field = new PanelField(parent, !(item.flags & layout_flag::kNoBorder));
      field->setAlignment(Qt::AlignCenter);
      field->setText(element != nullptr ? qt(element->Text()) : qt(item.text));
      paintField(field, element != nullptr ? element->BackColor() : item.back, item.fore);
      // textEdited fires only for the operator's edits, not for setText, so mirroring a model
      // write into the field does not write it back to the model.
      if (element != nullptr) {
        // The operator's typing goes into the model as it is typed.
        connect(field, &QLineEdit::textEdited, this,
                [element](const QString& text) { element->setText(text.toStdString()); });
      }
      return field;
    }
    case LayoutKind::Button: {
      auto* button = new PanelButton(parent);
      button->setText(element != nullptr ? qt(element->Caption()) : qt(item.text));
      button->setBackColour(element != nullptr ? element->BackColor() : item.back);
      if (element != nullptr)
        connect(button, &PanelButton::clicked, this, [this, element] { emit clicked(element); });
      return button;
    }
    case LayoutKind::Caption: {
      const auto placement = item.flags & layout_flag::kCentred ? CaptionWidget::Placement::Centred
                                                                : CaptionWidget::Placement::Left;
      auto* caption = new CaptionWidget(parent, qt(item.text).replace("&&", "&"), placement,
                                        item.flags & layout_flag::kBorder);
      caption->setColours(item.flags & layout_flag::kTransparent ? QColor() : ResolveColour(item.back),
                          ResolveColour(item.fore));
      return caption;
    }
    case LayoutKind::Frame: return new FrameWidget(parent, qt(item.text));
    case LayoutKind::Lamp: {
      auto* lamp = new ShapeWidget(parent, item.shape, true);
      if (element != nullptr) lamp->setFillColour(element->BackColor());
      return lamp;
    }
    case LayoutKind::Outline: {
      // Painted by the outline layer; the widget only keeps the name and box.
      auto* outline = new ShapeWidget(parent, item.shape, false);
      outline->hide();
      return outline;
    }
    case LayoutKind::Picture: {
      const QPixmap picture(":/pictures/" + qt(item.picture) + ".png");
      // Only a picture bound to a model element is clickable and emits clicked.
      const bool clickable = element != nullptr;
      auto* widget = new PictureWidget(parent, picture, item.flags & layout_flag::kNaturalSize, clickable);
      if (clickable)
        connect(widget, &PictureWidget::clicked, this, [this, element] { emit clicked(element); });
      return widget;
    }
  }
  return new QWidget(parent);
}

void PanelWindow::elementChanged(const Element& element, Attribute attribute) {
  const auto found = bound_.find(&element);
  if (found == bound_.end()) return;
  QWidget* widget = found->second;
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    if (attribute == Attribute::Text) {
      const QString text = QString::fromStdString(element.Text());
      // The operator's typing comes back from the model as the same text; comparing first keeps
      // setText from moving the cursor in the middle of an edit.
      if (field->text() != text) field->setText(text);
    } else {
      // Any attribute other than Text is taken as the back colour.
      QPalette palette = field->palette();
      palette.setColor(QPalette::Base, ResolveColour(element.BackColor()));
      field->setPalette(palette);
    }
  } else if (auto* button = qobject_cast<PanelButton*>(widget)) {
    if (attribute == Attribute::Caption)
      button->setText(QString::fromStdString(element.Caption()));
    else
      button->setBackColour(element.BackColor());
  } else if (auto* shape = qobject_cast<ShapeWidget*>(widget)) {
    // Lamps and outlines only show a colour, so every attribute repaints the fill.
    shape->setFillColour(element.BackColor());
  }
}

void PanelWindow::closeWindow() {
  closedByProgram_ = true;
  close();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  // The close is always accepted; only the operator's close is reported, so the program's own
  // close does not come back as a request.
  if (!closedByProgram_) emit closeRequested();
  event->accept();
}
