#include "window/panel_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "model/layout_table.h"
#include "window/colours.h"
#include "window/widgets.h"

namespace {

QRect pixels(const LayoutItem& item) {
  return QRect(item.left / kTwipsPerPixel, item.top / kTwipsPerPixel, item.width / kTwipsPerPixel,
               item.height / kTwipsPerPixel);
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

void paintField(QLineEdit* field, Colour back, std::optional<Colour> fore = std::nullopt) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, ResolveColour(back));
  if (fore) palette.setColor(QPalette::Text, ResolveColour(*fore));
  field->setPalette(palette);
}

}  // namespace

QFont PanelFont(char letter) {
  const FontSpec wanted = Font(letter);
  QFont font(wanted.serif ? "Liberation Serif" : "Liberation Sans");
  font.setStyleHint(wanted.serif ? QFont::Serif : QFont::SansSerif);
  font.setPixelSize(qRound(wanted.points * 96.0 / 72.0));
  font.setBold(wanted.bold);
  return font;
}

PanelWindow::PanelWindow(PanelAccess& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  setWindowTitle(qt(kWindowCaption));
  setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
  setFont(PanelFont('A'));
  build();
  subscription_ = panel_.subscribe([this](const PanelChange& change) {
    if (change.kind == PanelChange::Kind::Element) show(change.element);
  });
}

PanelWindow::~PanelWindow() { panel_.unsubscribe(subscription_); }

QWidget* PanelWindow::widgetNamed(std::string_view name) const {
  const auto found = widgets_.find(name);
  return found == widgets_.end() ? nullptr : found->second;
}

void PanelWindow::build() {
  auto* background = new PanelBackground(this);
  background->setGeometry(rect());
  for (const LayoutItem& item : LayoutItems()) {
    QWidget* parent = item.frame.empty() ? static_cast<QWidget*>(background) : widgetNamed(item.frame);
    QWidget* widget = makeWidget(item, parent);
    widget->setObjectName(qt(item.name));
    widget->setGeometry(pixels(item));
    widget->setFont(PanelFont(item.font));
    widgets_[item.name] = widget;
  }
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
  const std::optional<ElementView> element = panel_.show(item.name);
  const QString name = qt(item.name);
  switch (item.kind) {
    case LayoutKind::Field: {
      auto* field = new QLineEdit(parent);
      field->setAlignment(Qt::AlignCenter);
      field->setFrame(!(item.flags & layout_flag::kNoBorder));
      field->setText(element ? QString::fromStdString(element->text) : qt(item.text));
      paintField(field, element ? element->back : item.back, item.fore);
      if (element) {
        // The operator's typing goes into the panel as it is typed.
        connect(field, &QLineEdit::textEdited, this, [this, name](const QString& text) {
          panel_.type(name.toStdString(), text.toStdString());
        });
      }
      return field;
    }
    case LayoutKind::Button: {
      auto* button = new PanelButton(parent);
      button->setText(element ? QString::fromStdString(element->text) : qt(item.text));
      button->setBackColour(element ? element->back : item.back);
      if (element) connect(button, &PanelButton::clicked, this, [this, name] { emit clicked(name); });
      return button;
    }
    case LayoutKind::Caption: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setText(qt(item.text).replace("&&", "&"));
      label->setAlignment((item.flags & layout_flag::kCentred ? Qt::AlignHCenter : Qt::AlignLeft) |
                          Qt::AlignTop);
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, ResolveColour(item.fore));
      palette.setColor(QPalette::Window, ResolveColour(item.back));
      label->setPalette(palette);
      label->setAutoFillBackground(!(item.flags & layout_flag::kTransparent));
      if (item.flags & layout_flag::kBorder) label->setFrameStyle(QFrame::Box | QFrame::Plain);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      return label;
    }
    case LayoutKind::Frame: {
      return new QGroupBox(qt(item.text), parent);
    }
    case LayoutKind::Lamp:
    case LayoutKind::Outline: {
      auto* shape = new ShapeWidget(parent, item.shape, item.kind == LayoutKind::Lamp);
      if (element) shape->setFillColour(element->back);
      return shape;
    }
    case LayoutKind::Picture: {
      const QPixmap picture(":/pictures/" + qt(item.picture) + ".png");
      const bool clickable = element.has_value();
      auto* widget = new PictureWidget(parent, picture, item.flags & layout_flag::kNaturalSize, clickable);
      if (clickable) connect(widget, &PictureWidget::clicked, this, [this, name] { emit clicked(name); });
      return widget;
    }
  }
  return new QWidget(parent);
}

void PanelWindow::show(const ElementView& element) {
  QWidget* widget = widgetNamed(element.name);
  if (widget == nullptr) return;
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    const QString text = QString::fromStdString(element.text);
    if (field->text() != text) field->setText(text);
    if (field->palette().color(QPalette::Base) != ResolveColour(element.back)) paintField(field, element.back);
  } else if (auto* button = qobject_cast<PanelButton*>(widget)) {
    const QString caption = QString::fromStdString(element.text);
    if (button->text() != caption) button->setText(caption);
    button->setBackColour(element.back);
  } else if (auto* shape = qobject_cast<ShapeWidget*>(widget)) {
    shape->setFillColour(element.back);
  }
}

void PanelWindow::closeByProgram() {
  closedByProgram_ = true;
  close();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  if (!closedByProgram_) emit closeRequested();
  event->accept();
}
