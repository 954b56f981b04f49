#include "window/panel_tabs.h"

#include <QCloseEvent>

#include "window/panel_window.h"

PanelTabs::PanelTabs(PanelWindow& panel, QWidget& mount) : panel_(panel) {
  setWindowTitle(panel.windowTitle());
  setDocumentMode(true);
  addTab(&panel, "Panel");
  addTab(&mount, mount.windowTitle());
  // The mount's window has a fixed size; as a page it takes the tab's.
  mount.setMinimumSize(0, 0);
  mount.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

PanelTabs::~PanelTabs() {
  // Their owners delete the pages: hand them back first.
  while (count() > 0) {
    QWidget* page = widget(0);
    removeTab(0);
    page->setParent(nullptr);
  }
}

void PanelTabs::closeByProgram() {
  closedByProgram_ = true;
  close();
}

void PanelTabs::closeEvent(QCloseEvent* event) {
  if (!closedByProgram_) emit panel_.closeRequested();
  event->accept();
}
