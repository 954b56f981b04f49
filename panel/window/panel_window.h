#pragma once
// The window: one widget per element of the panel model, placed as the
// layout table says, mirroring every write to the model at once. Clicks go
// out as signals; the widgets hold no logic.
#include <QWidget>
#include <string_view>
#include <unordered_map>

#include "core/platform.h"
#include "panel/panel_model.h"

class PanelWindow : public QWidget, public PanelObserver, public WindowHost {
  Q_OBJECT
 public:
  explicit PanelWindow(PanelModel& model, QWidget* parent = nullptr);
  ~PanelWindow() override;

  // The widget of a layout item (model element or static item), or null.
  QWidget* widgetNamed(std::string_view name) const;

  void elementChanged(const Element& element, Attribute attribute) override;
  void closeWindow() override;

 signals:
  // A button or picture button of the model was clicked.
  void clicked(Element* element);
  // The operator closes the window (not the program).
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void placeLampCaptions();
  void layOutlines(QWidget* background);
  QWidget* makeWidget(const struct LayoutItem& item, QWidget* parent);

  PanelModel& model_;
  std::unordered_map<std::string_view, QWidget*> widgets_;
  std::unordered_map<const Element*, QWidget*> bound_;
  bool closedByProgram_ = false;
};

// Times New Roman (Liberation Serif, its metric twin) or MS Sans Serif (a
// plain sans), sized in pixels for the layout's 96 dots per inch.
QFont PanelFont(char letter);
