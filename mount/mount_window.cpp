/*
 * Paints the mount window from objects it only holds const references to, so they must outlive the
 * widget: an axis view per motor, built from the StepperModel and the matching Form1 count, and a
 * strip chart of the eight port lines from LineHistory. A 50 ms timer asks for a repaint, and each
 * paintEvent redraws everything from the current state.
 */
#include "mount/mount_window.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "panel/conversions.h"

namespace {
const QColor kCoilOn(0, 200, 0), kCoilOff(210, 210, 210), kFault(200, 0, 0), kRotor(40, 70, 140),
    kFree(150, 150, 150);

QString text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

MountWindow::MountWindow(const MountModel& mount, const LineHistory& lines, const Form1& form,
                         const Clock& clock, QWidget* parent)
    : QWidget(parent), mount_(mount), lines_(lines), form_(form), clock_(clock) {
  setWindowTitle("Simulated mount");
  setFixedSize(720, 520);
  refresh_.setInterval(50);  // 20 updates a second.
  // qOverload<> picks QWidget's no-argument update(), which schedules a paintEvent rather than
  // painting at once.
  connect(&refresh_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  refresh_.start();
}

void MountWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), Qt::white);
  // The horizontal motor fills the left half and the vertical one the right; fromAbove only
  // changes how the rotor angle is turned into a screen direction.
  paintAxis(painter, QRect(10, 10, 345, 300), mount_.horizontal, form_.position_actual_H, true,
            "Pan (horizontal motor), from above");
  paintAxis(painter, QRect(365, 10, 345, 300), mount_.vertical, form_.position_actual_V, false,
            "Tilt (vertical motor), from the side");
  paintStripChart(painter, QRect(10, 320, 700, 190));
}

void MountWindow::paintAxis(QPainter& painter, const QRect& area, const StepperModel& motor,
                            const DynamicValue& panelCount, bool fromAbove, const QString& title) {
  painter.setPen(Qt::black);
  QFont font = painter.font();
  font.setPixelSize(13);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(area.adjusted(0, 0, 0, -area.height() + 20), Qt::AlignHCenter, title);

  const QPointF centre(area.center().x(), area.top() + 120);
  const double radius = 75;
  // The stator's four coils at electrical 0, 90, 180 and 270 degrees.
  const auto coils = motor.coils();
  for (int phase = 0; phase < 4; ++phase) {
    // Screen y grows downward, so subtracting 90 degrees puts phase 0 at the top and the rest
    // clockwise: phase 0 sits at (cx, cy - 97) and phase 1 to its right.
    const double a = (phase * 90 - 90) * M_PI / 180;
    const QPointF at(centre.x() + (radius + 22) * std::cos(a), centre.y() + (radius + 22) * std::sin(a));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(coils[phase] ? kCoilOn : kCoilOff);
    painter.drawEllipse(at, 11, 11);
  }

  // The mount at the rotor's angle: a camera arm seen from above (0 = ahead,
  // clockwise positive) or from the side (0 = level, up positive).
  painter.setBrush(QColor(235, 235, 240));
  painter.setPen(QPen(Qt::gray, 2));
  painter.drawEllipse(centre, radius, radius);
  // From above, 0 degrees points up and positive turns clockwise. From the side the angle is
  // negated so positive tilts up: 30 degrees gives -30, a tip above level on the right.
  const double angle = (fromAbove ? motor.degrees() - 90 : -motor.degrees()) * M_PI / 180;
  const QPointF tip(centre.x() + radius * 0.95 * std::cos(angle),
                    centre.y() + radius * 0.95 * std::sin(angle));
  painter.setPen(QPen(motor.holding() ? kRotor : kFree, 9, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre, tip);
  painter.setBrush(motor.holding() ? kRotor : kFree);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(tip, 12, 9);
  painter.drawEllipse(centre, 8, 8);

  font.setBold(false);
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const int y = area.top() + 252;
  painter.drawText(area.left() + 10, y,
                   QString("rotor: %1 steps, %2 deg%3")
                       .arg(text(NumberText(motor.steps())))
                       .arg(text(NumberText(motor.degrees())))
                       .arg(motor.holding() ? "" : " (free: no holding torque)"));
  painter.drawText(area.left() + 10, y + 18, "panel count: " + text(NumberText(panelCount)));
  // Compares the panel's number with the rotor's full steps exactly: a panel count of 200 and a
  // rotor at 196 show "differs by 4 steps".
  const double difference = panelCount.number() - motor.steps();
  if (difference != 0) {
    painter.setPen(kFault);
    painter.drawText(area.left() + 10, y + 36,
                     QString("differs by %1 steps").arg(text(NumberText(difference))));
  }
  // Drawn to the right of the difference line, so both can show at once.
  if (motor.faults() > 0) {
    painter.setPen(kFault);
    painter.drawText(area.left() + 150, y + 36, QString("missed or ambiguous steps: %1").arg(motor.faults()));
  }
}

void MountWindow::paintStripChart(QPainter& painter, const QRect& area) {
  painter.setPen(Qt::black);
  painter.drawText(area.left(), area.top() + 12,
                   QString("Data lines, last %1 s; port writes: %2")
                       .arg(lines_.span().count() / 1000000)
                       .arg(mount_.writes));
  const QRect chart = area.adjusted(40, 22, 0, 0);
  painter.setBrush(Qt::NoBrush);
  const double now = double(clock_.sinceStart().count());
  const double span = double(lines_.span().count());
  const double rowHeight = chart.height() / 8.0;
  // Maps a time in microseconds to x: now - span lands on the left edge and now on the right. With
  // a 10 s span and the 660 px chart, a change 5 s ago lands 330 px in.
  auto xOf = [&](double t) { return chart.left() + (t - (now - span)) / span * chart.width(); };
  const auto& changes = lines_.changes();
  for (int bit = 0; bit < 8; ++bit) {
    // Each bit gets its own row: low at 0.8 of the row height, high at 0.2.
    const double base = chart.top() + (bit + 0.8) * rowHeight, high = chart.top() + (bit + 0.2) * rowHeight;
    painter.setPen(Qt::black);
    painter.drawText(area.left(), int(base), QString("D%1").arg(bit));
    // The low nibble, the horizontal motor's lines, is green and the high nibble is blue.
    painter.setPen(QPen(bit < 4 ? QColor(0, 120, 0) : QColor(0, 60, 160), 1.5));
    QPainterPath wave;
    double x = chart.left();
    bool level = false;
    for (size_t i = 0; i < changes.size(); ++i) {
      // The kept state from before the window has a time left of it, so it is clamped to the left
      // edge.
      const double at = std::max(double(chart.left()), xOf(double(changes[i].time.count())));
      const bool next = (changes[i].lines >> bit) & 1;
      // The first change starts the trace at its level. Each later change draws a horizontal run
      // at the old level, then a vertical edge at its own x.
      if (i == 0)
        wave.moveTo(x, next ? high : base);
      else
        wave.lineTo(at, level ? high : base), wave.lineTo(at, next ? high : base);
      level = next;
    }
    // With no changes recorded, the trace is a flat low line.
    if (changes.empty()) wave.moveTo(x, base);
    wave.lineTo(chart.right(), level ? high : base);
    painter.drawPath(wave);
  }
}
