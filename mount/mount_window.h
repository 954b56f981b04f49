#pragma once
// The "Simulated mount" window: what the motors would do with the bytes the
// panel writes. The pan/tilt mount from above and from the side at the
// rotors' angles, each motor's coils as driven, the panel's counts beside
// the rotors' positions with any difference flagged, the eight data lines
// over the last ten seconds, and the count of port writes. Repainted 20
// times a second from the model; the widget only paints.
#include <QTimer>
#include <QWidget>

#include "core/form1.h"
#include "mount/line_history.h"
#include "mount/stepper_model.h"

class MountWindow : public QWidget {
  Q_OBJECT
 public:
  MountWindow(const MountModel& mount, const LineHistory& lines, const Form1& form, const Clock& clock,
              QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void paintAxis(class QPainter& painter, const QRect& area, const StepperModel& motor,
                 const DynamicValue& panelCount, bool fromAbove, const QString& title);
  void paintStripChart(QPainter& painter, const QRect& area);

  const MountModel& mount_;
  const LineHistory& lines_;
  const Form1& form_;
  const Clock& clock_;
  QTimer refresh_;
  struct Shown {
    long writes;
    double horizontalCount, verticalCount;
    bool operator==(const Shown&) const = default;
  } shown_{-1, 0, 0};
};
