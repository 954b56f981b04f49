/*
 * Builds the panel's widgets from the layout table and keeps them in step with the panel's change
 * stream. build() makes one widget per layout item, under the background or its named frame, and
 * attaches pictures decoded meanwhile. It then places lamp captions and the outline layer, records
 * each widget's natural box and font, and chains the focus order. On each resize, scaleToWindow()
 * rescales from those records. show() pushes element changes into the matching widgets, while
 * clicks, typing, jogs and closes leave as signals or panel calls.
 */
#include "window/panel_window.h"

#include <memory>
#include <utility>

#include <QCloseEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <optional>

#include "model/control_help.h"
#include "model/layout_table.h"
#include "model/profile_captions.h"
#include "window/arrow_hold.h"
#include "window/caption_widget.h"
#include "window/colours.h"
#include "window/frame_widget.h"
#include "window/outline_layer.h"
#include "window/panel_field.h"
#include "window/picture_loading.h"
#include "window/widgets.h"

namespace {

// Dividing each layout coordinate by kTwipsPerPixel gives the item's natural pixel box, which is
// its geometry at scale 1.
QRect pixels(const LayoutItem& item) {
  return QRect(item.left / kTwipsPerPixel, item.top / kTwipsPerPixel, item.width / kTwipsPerPixel,
               item.height / kTwipsPerPixel);
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Both items must share a frame (or both be top level), and the inner box must lie wholly in the
// outer one, edges included.
bool inside(const LayoutItem& inner, const LayoutItem& outer) {
  return inner.frame == outer.frame && inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

// Without `fore`, the palette's text colour stays as it was.
void paintField(QLineEdit* field, Colour back, std::optional<Colour> fore = std::nullopt) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, ResolveColour(back));
  if (fore) palette.setColor(QPalette::Text, ResolveColour(*fore));
  field->setPalette(palette);
}

}  // namespace

// A missing Liberation face falls back by style hint. The size converts points at 96 pixels per
// inch: 9 points gives qRound(12.0) = 12 pixels.
QFont PanelFont(char letter) {
  const FontStyle wanted = Font(letter);
  QFont font(wanted.serif ? "Liberation Serif" : "Liberation Sans");
  font.setStyleHint(wanted.serif ? QFont::Serif : QFont::SansSerif);
  font.setPixelSize(qRound(wanted.points * 96.0 / 72.0));
  font.setBold(wanted.bold);
  return font;
}

PanelWindow::PanelWindow(PanelAccess& panel, QWidget* parent, const MountProfile* profile)
    : QWidget(parent), panel_(panel), profile_(profile) {
  setWindowTitle(qt(kWindowCaption));
  // Any resize before build() is ignored by the null background_ check in scaleToWindow().
  resize(naturalSize());
  // Small enough for any screen; the panel scales down to it.
  setMinimumSize(naturalSize() / 4);
  setFont(PanelFont('A'));
  build();
  // Subscribes after build(), so every element change can find its widget. Port writes and other
  // kinds are ignored here.
  subscription_ = panel_.subscribe([this](const PanelChange& change) {
    if (change.kind == PanelChange::Kind::Element) show(change.element);
  });
}

PanelWindow::~PanelWindow() { panel_.unsubscribe(subscription_); }

QSize PanelWindow::naturalSize() { return {kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel}; }

void PanelWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scaleToWindow();
}

// The smaller ratio makes the whole panel fit, and the shift centres it. For an 800×600 panel in a
// 1000×600 window, the factor is min(1.25, 1) = 1 and the shift is (100, 0).
void PanelWindow::scaleToWindow() {
  if (background_ == nullptr) return;  // Not built yet.
  const QSize natural = naturalSize();
  scale_ = std::min(qreal(width()) / natural.width(), qreal(height()) / natural.height());
  const PanelScale scale{scale_, QPoint(qRound((width() - natural.width() * scale_) / 2),
                                        qRound((height() - natural.height() * scale_) / 2))};
  // The background and the outline layer always span the whole window; the layer applies the scale
  // when it paints.
  background_->setGeometry(rect());
  outlines_->setGeometry(rect());
  outlines_->setScale(scale);
  for (const Base& base : bases_) {
    // A framed widget is placed relative to its frame, which already carries the shift, so it gets
    // the factor alone.
    base.widget->setGeometry(base.inFrame ? scale.inside().box(base.box) : scale.box(base.box));
    QFont font = base.widget->font();
    // Scales from the pixel size recorded at build, never from the current font, so repeated
    // resizes add no rounding. It never goes below 1 pixel.
    font.setPixelSize(std::max(1, qRound(base.fontPixels * scale_)));
    if (font != base.widget->font()) base.widget->setFont(font);
    // Advances do not scale exactly with the size: a caption that would wrap
    // once more than at its own size, and lose a line below its box, gets a
    // pixel smaller instead.
    if (auto* caption = qobject_cast<CaptionWidget*>(base.widget))
      while (caption->shownLayout().lines.size() > base.lines && font.pixelSize() > 1) {
        font.setPixelSize(font.pixelSize() - 1);
        caption->setFont(font);
      }
    // A picture's box was set above; the factor lets it size its pixmap.
    if (auto* picture = qobject_cast<PictureWidget*>(base.widget)) picture->setScale(scale_);
  }
}

// Returns null for a name with no widget. show() and the focus loop skip such names.
QWidget* PanelWindow::widgetNamed(std::string_view name) const {
  const auto found = widgets_.find(name);
  return found == widgets_.end() ? nullptr : found->second;
}

// A lamp's caption lies within the lamp's box, but its own box is not centred
// on the lamp: it takes the lamp's box and centres its letters in it.
void PanelWindow::placeLampCaptions() {
  // Every non-empty caption is tested against every lamp. A caption inside two lamps ends up in
  // the box of the one listed last.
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
  // Made after every item, the layer starts above all of the background's children until
  // stackUnder moves it.
  auto* layer = new OutlineLayer(background);
  outlines_ = layer;
  layer->setGeometry(background->rect());
  for (const LayoutLine& line : LayoutLines())
    layer->addLine(QLine(line.x1 / kTwipsPerPixel, line.y1 / kTwipsPerPixel, line.x2 / kTwipsPerPixel,
                         line.y2 / kTwipsPerPixel));
  QWidget* lowestAbove = nullptr;
  for (const LayoutItem& item : LayoutItems()) {
    // Only top-level items count. Framed items are children of their frame, not siblings of the
    // layer, and their outlines are not added.
    if (!item.frame.empty()) continue;
    if (item.kind == LayoutKind::Outline) layer->addShape(pixels(item), item.shape);
    if (item.kind == LayoutKind::Caption)
      layer->addCaption(static_cast<const CaptionWidget*>(widgetNamed(item.name)));
    const bool above =
        item.kind == LayoutKind::Field || item.kind == LayoutKind::Button || item.kind == LayoutKind::Frame;
    // The first field, button or frame in layout order is the one the layer goes directly under.
    // With none of them, the layer stays on top.
    if (above && lowestAbove == nullptr) lowestAbove = widgetNamed(item.name);
  }
  if (lowestAbove != nullptr) layer->stackUnder(lowestAbove);
}

void PanelWindow::build() {
  // The pictures, decoded once every widget is made (window/picture_loading.h).
  for (const LayoutItem& item : LayoutItems())
    if (item.kind == LayoutKind::Picture)
      pictures_[item.name] = LoadPictureAsync(
          qt(item.picture), item.flags & layout_flag::kNaturalSize ? QSize() : pixels(item).size());
  // The background parents every top-level item. It is also what scaleToWindow() checks to tell
  // whether the window is built.
  auto* background = new PanelBackground(this);
  background_ = background;
  background->setGeometry(rect());
  for (const LayoutItem& item : LayoutItems()) {
    // A framed item finds its frame among the widgets made so far, so the frame must be listed
    // before it.
    QWidget* parent = item.frame.empty() ? static_cast<QWidget*>(background) : widgetNamed(item.frame);
    QWidget* widget = makeWidget(item, parent);
    widget->setObjectName(qt(item.name));
    // These are the natural-size box and font that the records below copy for scaling.
    widget->setGeometry(pixels(item));
    widget->setFont(PanelFont(item.font));
    if (const std::string_view tip = ControlTip(item.name); !tip.empty()) widget->setToolTip(qt(tip));
    widgets_[item.name] = widget;
  }
  // Each image is fetched with get() and set on its picture widget, then the handles are dropped.
  for (auto& [name, picture] : pictures_)
    static_cast<PictureWidget*>(widgetNamed(name))->setPicture(QPixmap::fromImage(picture.get()));
  pictures_.clear();
  // Lamp captions move before the records are taken, so the lamp box is the one that gets scaled.
  // The outlines come after, because they look up the caption widgets.
  placeLampCaptions();
  layOutlines(background);
  for (const LayoutItem& item : LayoutItems()) {
    QWidget* widget = widgetNamed(item.name);
    const auto* caption = qobject_cast<const CaptionWidget*>(widget);
    // Keeps the natural box, the font pixels, whether the widget is inside a frame, and, for a
    // caption, its line count at natural size. The shrink loop in scaleToWindow() compares against
    // that count.
    bases_.push_back({widget, widget->geometry(), widget->font().pixelSize(), !item.frame.empty(),
                      caption != nullptr ? caption->shownLayout().lines.size() : 0});
  }
  // Names without a widget are skipped. The first widget found takes the initial focus, and each
  // later one is chained after the one before.
  QWidget* previous = nullptr;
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
  // Without an element, the item keeps the layout's text and colours and gets no handlers.
  const std::optional<ElementView> element = panel_.show(item.name);
  const QString name = qt(item.name);
  switch (item.kind) {
    case LayoutKind::Field: {
      auto* field = new PanelField(parent, !(item.flags & layout_flag::kNoBorder));
      field->setAlignment(Qt::AlignCenter);
      field->setText(element ? QString::fromStdString(element->text) : qt(item.text));
      // The text colour comes only from the layout; the panel's state sets just the background.
      paintField(field, element ? element->back : item.back, item.fore);
      if (element) {
        // The operator's typing goes into the panel as it is typed.
        connect(field, &QLineEdit::textEdited, this,
                [this, name](const QString& text) { panel_.type(name.toStdString(), text.toStdString()); });
        // Enter presses the button the field belongs to, as a click on it would.
        if (const std::string_view button = EnterPresses(item.name); !button.empty())
          connect(field, &QLineEdit::returnPressed, this, [this, button] { emit clicked(qt(button)); });
      }
      return field;
    }
    case LayoutKind::Button: {
      auto* button = new PanelButton(parent);
      button->setText(element ? QString::fromStdString(element->text) : qt(item.text));
      button->setBackColour(element ? element->back : item.back);
      // Only an element-backed button emits clicked with its name.
      if (element) connect(button, &PanelButton::clicked, this, [this, name] { emit clicked(name); });
      return button;
    }
    case LayoutKind::Caption: {
      const auto placement = item.flags & layout_flag::kCentred ? CaptionWidget::Placement::Centred
                                                                : CaptionWidget::Placement::Left;
      // CaptionText receives profile_, which may be null, and a doubled && in the text is shown as
      // one &.
      auto* caption =
          new CaptionWidget(parent, QString::fromStdString(CaptionText(item, profile_)).replace("&&", "&"),
                            placement, item.flags & layout_flag::kBorder);
      // A transparent caption gets an invalid QColor as its background.
      caption->setColours(item.flags & layout_flag::kTransparent ? QColor() : ResolveColour(item.back),
                          ResolveColour(item.fore));
      return caption;
    }
    case LayoutKind::Frame: return new FrameWidget(parent, qt(item.text));
    case LayoutKind::Lamp: {
      auto* lamp = new ShapeWidget(parent, item.shape, true);
      // Without an element, the lamp keeps ShapeWidget's own fill.
      if (element) lamp->setFillColour(element->back);
      return lamp;
    }
    case LayoutKind::Outline: {
      // Painted by the outline layer; the widget only keeps the name and box.
      auto* outline = new ShapeWidget(parent, item.shape, false);
      // Hidden, it still answers widgetNamed() and gets scaled like any other widget.
      outline->hide();
      return outline;
    }
    case LayoutKind::Picture: {
      // Its picture comes once every widget is made (build()), decoded meanwhile.
      const bool clickable = element.has_value();
      // Only pictures backed by an element take clicks; the others are plain images.
      auto* widget = new PictureWidget(parent, QPixmap(), item.flags & layout_flag::kNaturalSize, clickable);
      if (!clickable) return widget;
      const ArrowJog arrow = JogOfArrow(item.name);
      // An empty axis means the picture is not a jog arrow, so it acts as a plain click target.
      if (arrow.axis.empty()) {
        connect(widget, &PictureWidget::clicked, this, [this, name] { emit clicked(name); });
        return widget;
      }
      // An arrow: held, it jogs its axis; the release of a jog is no click.
      auto* hold = new ArrowHold(qt(arrow.axis), arrow.direction, widget);
      // Kept so that changeEvent() can release every hold when the window is deactivated.
      holds_.push_back(hold);
      connect(hold, &ArrowHold::jog, this, &PanelWindow::jogRequested);
      connect(widget, &PictureWidget::pressedDown, hold, &ArrowHold::press);
      // Shared by the two handlers. The release stores whether the press became a jog, and the
      // click handler reads and resets the flag, emitting clicked only when the last release ended
      // no jog.
      auto wasJog = std::make_shared<bool>(false);
      connect(widget, &PictureWidget::releasedUp, this, [hold, wasJog] { *wasJog = hold->release(); });
      connect(widget, &PictureWidget::clicked, this, [this, name, wasJog] {
        if (!std::exchange(*wasJog, false)) emit clicked(name);
      });
      return widget;
    }
  }
  // Only reached for a kind the switch does not name. The item still gets a plain widget, so
  // lookups and scaling find it.
  return new QWidget(parent);
}

void PanelWindow::show(const ElementView& element) {
  QWidget* widget = widgetNamed(element.name);
  if (widget == nullptr) return;
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    const QString text = QString::fromStdString(element.text);
    // Text is set only when it differs, so the panel echoing the operator's own typing does not
    // rewrite the field.
    if (field->text() != text) field->setText(text);
    // Only the background is repainted here; the text colour set at creation stays.
    if (field->palette().color(QPalette::Base) != ResolveColour(element.back))
      paintField(field, element.back);
  } else if (auto* button = qobject_cast<PanelButton*>(widget)) {
    const QString caption = QString::fromStdString(element.text);
    if (button->text() != caption) button->setText(caption);
    button->setBackColour(element.back);
  } else if (auto* shape = qobject_cast<ShapeWidget*>(widget)) {
    shape->setFillColour(element.back);
  }
}

void PanelWindow::closeByProgram() {
  // The flag keeps closeEvent() from reporting this close as the operator's.
  closedByProgram_ = true;
  close();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  // Only an operator's close is reported; the window closes in either case.
  if (!closedByProgram_) emit closeRequested();
  event->accept();
}

void PanelWindow::changeEvent(QEvent* event) {
  // A window that loses focus ends its jogs: its button-up may never come.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow())
    for (ArrowHold* hold : holds_) hold->release();
  // Holds are released on any deactivation before the base handler runs.
  QWidget::changeEvent(event);
}
