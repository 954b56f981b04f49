#include "window/mount_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "model/conversions.h"

namespace {
const QColor kCoilOn(0, 200, 0), kCoilOff(210, 210, 210), kFault(200, 0, 0), kRotor(40, 70, 140),
    kFree(150, 150, 150);

QString text(const std::string& s) { return QString::fromStdString(s); }

const QRect kAxesArea(0, 0, 720, 315);
const QRect kChartArea(10, 320, 700, 190);
}  // namespace

MountWindow::MountWindow(PanelAccess& panel, const Clock& clock, QWidget* parent)
    : QWidget(parent), panel_(panel), clock_(clock) {
  subscription_ = panel_.subscribe([this](const PanelChange& change) { observe(change); });
  setWindowTitle("Simulated mount");
  setFixedSize(720, 520);
  refresh_.setInterval(50);  // 20 updates a second.
  connect(&refresh_, &QTimer::timeout, this, &MountWindow::refresh);
  refresh_.start();
}

MountWindow::~MountWindow() { panel_.unsubscribe(subscription_); }

void MountWindow::observe(const PanelChange& change) {
  if (change.kind == PanelChange::Kind::PortWrite) {
    mount_.apply(change.lines);
    lines_.record(change.time, change.lines);
  } else if (change.kind == PanelChange::Kind::Element) {
    if (change.element.name == "txt_actual_h") horizontalCount_ = ReadNumber(change.element.text);
    if (change.element.name == "txt_actual_v") verticalCount_ = ReadNumber(change.element.text);
  }
}

// Repaints when something shown has changed, or while the strip chart still
// has changes in view to scroll.
void MountWindow::refresh() {
  const Shown now{mount_.writes, horizontalCount_, verticalCount_};
  const auto& changes = lines_.changes();
  const bool scrolling =
      !changes.empty() && clock_.sinceStart() - changes.back().time < lines_.span() + std::chrono::seconds(1);
  if (now != shown_)
    update();
  else if (scrolling)
    update(kChartArea);  // Only the chart moves.
  shown_ = now;
}

void MountWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(event->rect(), Qt::white);
  if (event->rect().intersects(kAxesArea)) {
    paintAxis(painter, QRect(10, 10, 345, 300), mount_.horizontal, horizontalCount_, true,
              "Pan (horizontal motor), from above");
    paintAxis(painter, QRect(365, 10, 345, 300), mount_.vertical, verticalCount_, false,
              "Tilt (vertical motor), from the side");
  }
  if (event->rect().intersects(kChartArea)) paintStripChart(painter, kChartArea);
}

void MountWindow::paintAxis(QPainter& painter, const QRect& area, const StepperModel& motor,
                            double panelCount, bool fromAbove, const QString& title) {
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
  const double difference = panelCount - motor.steps();
  if (difference != 0) {
    painter.setPen(kFault);
    painter.drawText(area.left() + 10, y + 36,
                     QString("differs by %1 steps").arg(text(NumberText(difference))));
  }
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
  auto xOf = [&](double t) { return chart.left() + (t - (now - span)) / span * chart.width(); };
  const auto& changes = lines_.changes();
  // Square waves of horizontal and vertical strokes: no antialiasing needed.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int bit = 0; bit < 8; ++bit) {
    const int base = int(chart.top() + (bit + 0.8) * rowHeight),
              high = int(chart.top() + (bit + 0.2) * rowHeight);
    painter.setPen(Qt::black);
    painter.drawText(area.left(), base, QString("D%1").arg(bit));
    painter.setPen(QPen(bit < 4 ? QColor(0, 120, 0) : QColor(0, 60, 160), 1));
    QPolygon wave;
    bool level = !changes.empty() && ((changes.front().lines >> bit) & 1);
    wave << QPoint(chart.left(), level ? high : base);
    for (size_t i = 1; i < changes.size(); ++i) {
      const bool next = (changes[i].lines >> bit) & 1;
      if (next == level) continue;
      const int x = std::max(chart.left(), int(xOf(double(changes[i].time.count()))));
      wave << QPoint(x, level ? high : base) << QPoint(x, next ? high : base);
      level = next;
    }
    wave << QPoint(chart.right(), level ? high : base);
    painter.drawPolyline(wave);
  }
}
