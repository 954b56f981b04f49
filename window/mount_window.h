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
//
// Given a mount profile, it shows that mount: the axes by the profile's
// names, in degrees at the axis (its steps and gearing) and in steps of its
// drive mode, turned the way the panel counts (an inverted axis's motor
// turns the other way), and the motors follow the writes only as fast as
// the profile's simulated motor can, so a move too fast shows as missed steps.
#include <QTimer>
#include <QWidget>
#include <optional>

#include "control/panel_access.h"
#include "io/clock.h"
#include "model/mount_profile.h"
#include "mount/line_history.h"
#include "mount/stepper_model.h"
#include "window/strip_chart.h"

class MountWindow : public QWidget {
  Q_OBJECT
 public:
  // Without a profile, the panel's own mount in steps and degrees. Throws
  // std::invalid_argument for a profile that describes no motor.
  MountWindow(PanelAccess& panel, const Clock& clock, std::optional<MountProfile> profile = std::nullopt,
              QWidget* parent = nullptr);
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
  // `axis`: the motor's profile, or none for the panel's own motor.
  void paintAxis(class QPainter& painter, const QRect& area, const StepperModel& motor,
                 const AxisProfile* axis, double panelCount, bool fromAbove, const QString& title);
  void paintStripChart(QPainter& painter, const QRect& area);

  PanelAccess& panel_;
  int subscription_ = 0;
  std::optional<MountProfile> profile_;
  MountModel mount_;
  LineHistory lines_{std::chrono::seconds(10)};
  double horizontalCount_ = 0, verticalCount_ = 0;  // The panel's counts, as shown.
  const Clock& clock_;
  QTimer refresh_;
  StripChart chart_;
  struct Shown {
    long writes;
    double horizontalCount, verticalCount;
    double horizontalRotor, verticalRotor;  // A lost rotor settles without a write.
    bool operator==(const Shown&) const = default;
  } shown_{-1, 0, 0, 0, 0};
};
