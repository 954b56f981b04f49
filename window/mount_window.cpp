#include "window/mount_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

#include "model/conversions.h"

namespace {
const QColor kCoilOn(0, 200, 0), kCoilOff(210, 210, 210), kFault(200, 0, 0), kRotor(40, 70, 140),
    kFree(150, 150, 150);

QString text(const std::string& s) { return QString::fromStdString(s); }

const QRect kAxesArea(0, 0, 720, 315);
const QRect kChartArea(10, 320, 700, 190);
const QRect kChartTitle(10, 320, 700, 22);   // The title with the count of port writes.
const QRect kChartLabels(10, 342, 40, 168);  // D0 .. D7.
const QRect kChartPlot(50, 342, 660, 168);   // The scrolling picture.
// Changes reach the window a frame or more after they happened: a lost rotor
// settles only once no earlier write can still be on its way.
constexpr std::chrono::milliseconds kLateChanges{200};

QString Capitalised(QString s) {
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return s;
}

// "Pan (horizontal motor), from above"; an axis named for its motor alone:
// "Horizontal motor, from above".
QString AxisTitle(const std::string& name, const QString& motor, const QString& view) {
  const QString shown = text(name);
  if (shown.isEmpty() || shown.compare(motor, Qt::CaseInsensitive) == 0)
    return Capitalised(motor) + " motor, " + view;
  return Capitalised(shown) + " (" + motor + " motor), " + view;
}

// Degrees to a thousandth, as plain decimals.
QString DegreesText(double degrees) { return text(NumberText(std::round(degrees * 1000) / 1000 + 0.0)); }
}  // namespace

MountWindow::MountWindow(PanelAccess& panel, const Clock& clock, std::optional<MountProfile> profile,
                         QWidget* parent)
    : QWidget(parent),
      panel_(panel),
      profile_(std::move(profile)),
      mount_(profile_ ? MountModel(*profile_) : MountModel()),
      clock_(clock),
      chart_(kChartPlot.size(), lines_.span()) {
  subscription_ = panel_.subscribe([this](const PanelChange& change) { observe(change); });
  setWindowTitle(profile_ && !profile_->name.empty() ? "Simulated mount: " + text(profile_->name)
                                                     : QString("Simulated mount"));
  setFixedSize(720, 520);
  refresh_.setInterval(50);  // 20 updates a second, while something changes.
  connect(&refresh_, &QTimer::timeout, this, &MountWindow::refresh);
}

MountWindow::~MountWindow() { panel_.unsubscribe(subscription_); }

void MountWindow::observe(const PanelChange& change) {
  if (change.kind == PanelChange::Kind::PortWrite) {
    if (profile_) {
      mount_.apply(change.time, change.lines);
    } else {
      mount_.apply(change.lines);
    }
    lines_.record(change.time, change.lines);
    chart_.changedAt(change.time);  // Its column may be drawn already: the change came a frame late.
    wake();
  } else if (change.kind == PanelChange::Kind::Element) {
    if (change.element.name == "txt_actual_h") horizontalCount_ = ReadNumber(change.element.text);
    if (change.element.name == "txt_actual_v") verticalCount_ = ReadNumber(change.element.text);
    if (change.element.name == "txt_actual_h" || change.element.name == "txt_actual_v") wake();
  }
}

void MountWindow::wake() {
  if (shown() && !refresh_.isActive()) refresh_.start();
}

void MountWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  chart_.invalidate();  // What happened while hidden was not drawn.
  refresh_.start();
}

void MountWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refresh_.stop();
}

void MountWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (isMinimized()) {
    refresh_.stop();
  } else if (isVisible()) {
    chart_.invalidate();
    refresh_.start();
  }
}

// Repaints what has changed: the rotors and counts, the chart's title, the
// chart's new columns. Stops once nothing changes any more; a change on the
// stream starts it again.
void MountWindow::refresh() {
  if (!shown()) {
    refresh_.stop();
    return;
  }
  if (profile_) mount_.advance(clock_.sinceStart() - kLateChanges);
  const Shown now{mount_.writes, horizontalCount_, verticalCount_, mount_.horizontal.steps(),
                  mount_.vertical.steps()};
  const bool changed = now != shown_;
  if (changed) {
    update(kAxesArea);
    update(kChartTitle);
  }
  shown_ = now;
  lines_.forget(clock_.sinceStart());
  const bool scrolled = chart_.advance(lines_, clock_.sinceStart());
  if (scrolled) update(kChartPlot);
  if (!changed && !scrolled) refresh_.stop();
}

void MountWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The chart's picture covers its area whole: no fill under it.
  for (const QRect& rect : event->region() - QRegion(kChartPlot)) painter.fillRect(rect, Qt::white);
  if (event->rect().intersects(kAxesArea)) {
    if (profile_) {
      paintAxis(painter, QRect(10, 10, 345, 300), mount_.horizontal, &profile_->horizontal, horizontalCount_,
                true, AxisTitle(profile_->horizontal.name, "horizontal", "from above"));
      paintAxis(painter, QRect(365, 10, 345, 300), mount_.vertical, &profile_->vertical, verticalCount_,
                false, AxisTitle(profile_->vertical.name, "vertical", "from the side"));
    } else {
      paintAxis(painter, QRect(10, 10, 345, 300), mount_.horizontal, nullptr, horizontalCount_, true,
                "Pan (horizontal motor), from above");
      paintAxis(painter, QRect(365, 10, 345, 300), mount_.vertical, nullptr, verticalCount_, false,
                "Tilt (vertical motor), from the side");
    }
  }
  if (event->rect().intersects(kChartArea)) paintStripChart(painter, event->rect());
}

void MountWindow::paintAxis(QPainter& painter, const QRect& area, const StepperModel& motor,
                            const AxisProfile* axis, double panelCount, bool fromAbove,
                            const QString& title) {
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
  // An inverted axis's motor turns against the count: the axis turns with it.
  const double sign = axis && axis->inverted ? -1 : 1;
  const double degrees = sign * motor.degrees();
  const double angle = (fromAbove ? degrees - 90 : -degrees) * M_PI / 180;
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
  const QString free = motor.holding() ? "" : " (free: no holding torque)";
  double difference;
  QString unit = "steps";
  if (axis) {
    // In steps of the drive mode, the way the panel counts them.
    if (axis->drive == DriveMode::Half) unit = "half steps";
    const double steps = sign * motor.driveSteps() + 0.0;  // Never "-0".
    painter.drawText(
        area.left() + 10, y,
        QString("axis: %1 deg, %2 %3%4").arg(DegreesText(degrees), text(NumberText(steps)), unit, free));
    painter.drawText(area.left() + 10, y + 18,
                     QString("panel count: %1 %2, %3 deg")
                         .arg(text(NumberText(panelCount)), unit, DegreesText(axis->degreesOf(panelCount))));
    difference = panelCount - steps;
  } else {
    painter.drawText(area.left() + 10, y,
                     QString("rotor: %1 steps, %2 deg%3")
                         .arg(text(NumberText(motor.steps())))
                         .arg(text(NumberText(motor.degrees())))
                         .arg(free));
    painter.drawText(area.left() + 10, y + 18, "panel count: " + text(NumberText(panelCount)));
    difference = panelCount - motor.steps();
  }
  if (difference != 0) {
    painter.setPen(kFault);
    painter.drawText(area.left() + 10, y + 36,
                     QString("differs by %1 %2").arg(text(NumberText(difference)), unit));
  }
  const int missed = motor.faults() + motor.missedSteps();
  if (missed > 0) {
    painter.setPen(kFault);
    painter.drawText(area.left() + 150, y + 36, QString("missed or ambiguous steps: %1").arg(missed));
  }
}

void MountWindow::paintStripChart(QPainter& painter, const QRect& area) {
  if (area.intersects(kChartTitle) || area.intersects(kChartLabels)) {
    painter.setPen(Qt::black);
    painter.drawText(kChartArea.left(), kChartArea.top() + 12,
                     QString("Data lines, last %1 s; port writes: %2")
                         .arg(lines_.span().count() / 1000000)
                         .arg(mount_.writes));
    const double rowHeight = kChartPlot.height() / 8.0;
    for (int bit = 0; bit < 8; ++bit)
      painter.drawText(kChartArea.left(), int(kChartPlot.top() + (bit + 0.8) * rowHeight),
                       QString("D%1").arg(bit));
  }
  if (area.intersects(kChartPlot)) painter.drawPixmap(kChartPlot.topLeft(), chart_.picture());
}
