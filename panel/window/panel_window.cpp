#include "panel/window/panel_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "panel/layout_table.h"
#include "panel/window/colours.h"
#include "panel/window/widgets.h"

namespace {

QRect pixels(const LayoutItem& item) {
  return QRect(item.left / kTwipsPerPixel, item.top / kTwipsPerPixel, item.width / kTwipsPerPixel,
               item.height / kTwipsPerPixel);
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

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
  font.setPixelSize(qRound(wanted.points * 96.0 / 72.0));
  font.setBold(wanted.bold);
  return font;
}

PanelWindow::PanelWindow(PanelModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setWindowTitle(qt(kWindowCaption));
  setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
  setFont(PanelFont('A'));
  build();
  model_.addObserver(this);
}

PanelWindow::~PanelWindow() { model_.removeObserver(this); }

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
    if (Element* element = model_.find(item.name)) bound_[element] = widget;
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
  Element* element = model_.find(item.name);
  switch (item.kind) {
    case LayoutKind::Field: {
      auto* field = new QLineEdit(parent);
      field->setAlignment(Qt::AlignCenter);
      field->setFrame(!(item.flags & layout_flag::kNoBorder));
      field->setText(element != nullptr ? qt(element->Text()) : qt(item.text));
      paintField(field, element != nullptr ? element->BackColor() : item.back, item.fore);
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
      if (element != nullptr) shape->setFillColour(element->BackColor());
      return shape;
    }
    case LayoutKind::Picture: {
      const QPixmap picture(":/pictures/" + qt(item.picture) + ".png");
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
      if (field->text() != text) field->setText(text);
    } else {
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
    shape->setFillColour(element.BackColor());
  }
}

void PanelWindow::closeWindow() {
  closedByProgram_ = true;
  close();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  if (!closedByProgram_) emit closeRequested();
  event->accept();
}
