#pragma once
// The panel and the simulated mount as two tabs of one window, for a screen
// too small to show them side by side: the mount never covers the panel.
// The pages stay owned by whoever made them; closing this window is the
// operator closing the panel.
#include <QTabWidget>

class PanelWindow;

class PanelTabs : public QTabWidget {
  Q_OBJECT
 public:
  PanelTabs(PanelWindow& panel, QWidget& mount);
  ~PanelTabs() override;
  // The program closes the window (not the operator).
  void closeByProgram();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  PanelWindow& panel_;
  bool closedByProgram_ = false;
};
