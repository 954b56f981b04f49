#pragma once
// The "Simulated mount" window: what the motors would do with the bytes the
// panel writes. The pan/tilt mount from above and from the side at the
// rotors' angles, each motor's coils as driven, the panel's counts beside
// the rotors' positions with any difference flagged, the eight data lines
// over the last ten seconds, and the count of port writes. It learns the
// bytes and the panel's counts from the panel's change stream. It repaints at
// most 20 times a second and only what changed (the strip chart scrolls a
// picture and draws just its new columns); while nothing changes, or while
// it is hidden or minimized, its timer stops and it costs nothing.
#include <QTimer>
#include <QWidget>

#include "control/panel_access.h"
#include "io/clock.h"
#include "mount/line_history.h"
#include "mount/stepper_model.h"
#include "window/strip_chart.h"

class MountWindow : public QWidget {
  Q_OBJECT
 public:
  MountWindow(PanelAccess& panel, const Clock& clock, QWidget* parent = nullptr);
  ~MountWindow() override;

  const MountModel& mount() const { return mount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void wake();
  bool shown() const { return isVisible() && !isMinimized(); }
  void observe(const PanelChange& change);
  void paintAxis(class QPainter& painter, const QRect& area, const StepperModel& motor, double panelCount,
                 bool fromAbove, const QString& title);
  void paintStripChart(QPainter& painter, const QRect& area);

  PanelAccess& panel_;
  int subscription_ = 0;
  MountModel mount_;
  LineHistory lines_{std::chrono::seconds(10)};
  double horizontalCount_ = 0, verticalCount_ = 0;  // The panel's counts, as shown.
  const Clock& clock_;
  QTimer refresh_;
  StripChart chart_;
  struct Shown {
    long writes;
    double horizontalCount, verticalCount;
    bool operator==(const Shown&) const = default;
  } shown_{-1, 0, 0};
};
