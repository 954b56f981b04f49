#pragma once
// The window: one widget per element of the panel, placed as the layout
// table says, mirroring every change on the panel's change stream. Clicks go
// out as signals by element name and typing goes to the panel as typed; the
// widgets hold no logic.
#include <QImage>
#include <QWidget>
#include <future>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "control/panel_access.h"
#include "model/mount_profile.h"

class PanelWindow : public QWidget {
  Q_OBJECT
 public:
  // `profile` (null: none; must outlive the window) names the motors in the
  // captions that describe them.
  explicit PanelWindow(PanelAccess& panel, QWidget* parent = nullptr, const MountProfile* profile = nullptr);
  ~PanelWindow() override;

  // The panel's own size: the layout's, at scale 1.
  static QSize naturalSize();
  // How much larger than its own size the panel is drawn (below 1: smaller).
  qreal scale() const { return scale_; }

  // The widget of a layout item (model element or static item), or null.
  QWidget* widgetNamed(std::string_view name) const;

  // Shows an element's attributes after a change.
  void show(const ElementView& element);
  // The program closes the window (not the operator).
  void closeByProgram();
  using QWidget::show;

 signals:
  // A button or picture button of the panel was clicked.
  void clicked(const QString& element);
  // The operator closes the window (not the program).
  void closeRequested();
  // An arrow held down jogs its axis: `speed` degrees a second, renewed
  // while held; 0 when it is let go (or the window loses focus).
  void jogRequested(const QString& axis, double speed);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The whole panel scales uniformly to the window, centred in it.
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::vector<class ArrowHold*> holds_;  // The arrows' (children of their pictures).
  void build();
  void placeLampCaptions();
  void layOutlines(QWidget* background);
  QWidget* makeWidget(const struct LayoutItem& item, QWidget* parent);
  // Places every widget and sizes every font for the window's present size.
  void scaleToWindow();

  // Each widget's box and font size at scale 1, as the layout gives them.
  struct Base {
    QWidget* widget;
    QRect box;
    int fontPixels;
    bool inFrame;
    qsizetype lines;  // A caption's lines at scale 1: scaled, it keeps to as many.
  };
  std::vector<Base> bases_;
  // The pictures being decoded while the window is built, by item name.
  std::map<std::string_view, std::future<QImage>> pictures_;
  QWidget* background_ = nullptr;
  class OutlineLayer* outlines_ = nullptr;
  qreal scale_ = 1;

  PanelAccess& panel_;
  const MountProfile* profile_;
  int subscription_ = 0;
  std::unordered_map<std::string_view, QWidget*> widgets_;
  bool closedByProgram_ = false;
};

// Times New Roman (Liberation Serif, its metric twin) or MS Sans Serif (a
// plain sans), sized in pixels for the layout's 96 dots per inch.
QFont PanelFont(char letter);
