// Draws the panel's seven pictures into panel/pictures/ (our own artwork):
//   draw_pictures OUTPUT_DIR
// and beside the photograph a copy at the size the window keeps it.
// Run it with QT_QPA_PLATFORM=offscreen; the PNGs it writes are committed and
// compiled into the program as resources.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

#include "model/layout_table.h"
#include "window/picture_loading.h"

namespace {

// A light-blue tile with bevelled edges and a dark teal triangle.
QImage arrowTile(int width, int height, double angleDegrees) {
  QImage image(width, height, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor face(168, 212, 240), light(228, 244, 255), dark(84, 132, 170);
  p.fillRect(image.rect(), face);
  const int bevel = 7;
  QPolygon top{{0, 0},     {width, 0}, {width - bevel, bevel}, {bevel, bevel}, {bevel, height - bevel},
               {0, height}};
  QPolygon bottom{{width, height},         {0, height},
                  {bevel, height - bevel}, {width - bevel, height - bevel},
                  {width - bevel, bevel},  {width, 0}};
  p.setPen(Qt::NoPen);
  p.setBrush(light);
  p.drawPolygon(top);
  p.setBrush(dark);
  p.drawPolygon(bottom);

  // The triangle points right at 0 degrees; turned for the other directions.
  p.translate(width / 2.0, height / 2.0);
  p.rotate(angleDegrees);
  const double r = std::min(width, height) * 0.30;
  QPolygonF triangle{{r * 1.1, 0}, {-r * 0.75, -r}, {-r * 0.75, r}};
  p.setBrush(QColor(0, 96, 104));
  p.setPen(QPen(QColor(0, 60, 66), 2));
  p.drawPolygon(triangle);
  return image;
}

QPolygonF octagon(QPointF centre, double radius) {
  QPolygonF points;
  for (int i = 0; i < 8; ++i) {
    const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
    points << QPointF(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
  }
  return points;
}

QImage stopSign() {
  QImage image(115, 115, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(57.5, 57.5);
  p.setPen(QPen(QColor(90, 0, 0), 1.5));
  p.setBrush(QColor(200, 16, 24));
  p.drawPolygon(octagon(centre, 55));
  p.setPen(QPen(Qt::white, 4));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(octagon(centre, 48));
  QFont font("Liberation Sans");
  font.setPixelSize(30);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(image.rect(), Qt::AlignCenter, "STOP");
  return image;
}

QImage stepperMotor() {
  QImage image(140, 120, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Seen from the front at an angle: the body recedes up and to the right.
  const QPointF depth(46, -22);
  const QRectF flange(14, 38, 64, 64);
  auto shifted = [](QRectF r, QPointF d) { return r.translated(d); };

  // Black rear cap with two round connectors on top.
  const QRectF cap = shifted(flange.adjusted(4, 4, -4, -4), depth);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(30, 30, 30));
  p.drawPolygon(QPolygonF{cap.topLeft(), cap.topRight(), cap.bottomRight(), cap.bottomRight() - depth * 0.25,
                          cap.topRight() - depth * 0.25, cap.topLeft() - depth * 0.25});
  for (double x : {cap.left() + 14, cap.left() + 34}) {
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(QPointF(x - 6, cap.top() + 3), 6, 3.5);
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(QPointF(x - 6, cap.top() + 1), 4, 2.2);
  }

  // Yellow body: the top and right faces between flange and cap.
  const QPointF bodyDepth = depth * 0.75;
  const QRectF back = shifted(flange, bodyDepth);
  p.setBrush(QColor(236, 196, 20));
  p.drawPolygon(QPolygonF{flange.topLeft(), back.topLeft(), back.topRight(), flange.topRight()});
  p.setBrush(QColor(196, 156, 10));
  p.drawPolygon(QPolygonF{flange.topRight(), back.topRight(), back.bottomRight(), flange.bottomRight()});

  // Silver front flange with four mounting holes and the shaft.
  QLinearGradient silver(flange.topLeft(), flange.bottomRight());
  silver.setColorAt(0, QColor(236, 236, 240));
  silver.setColorAt(1, QColor(150, 152, 160));
  p.setBrush(silver);
  p.drawRoundedRect(flange, 5, 5);
  p.setBrush(QColor(60, 60, 64));
  for (QPointF hole : {QPointF(22, 46), QPointF(70, 46), QPointF(22, 94), QPointF(70, 94)})
    p.drawEllipse(hole, 3, 3);
  p.setBrush(QColor(200, 200, 206));
  p.drawEllipse(flange.center(), 13, 13);
  QRadialGradient shaft(flange.center(), 5);
  shaft.setColorAt(0, Qt::white);
  shaft.setColorAt(1, QColor(120, 120, 128));
  p.setBrush(shaft);
  p.drawEllipse(flange.center(), 5, 5);
  return image;
}

// The bench set-up: a drawn scene in the manner of a desk photograph.
QImage benchSetup() {
  const int w = 1632, h = 1232;
  QImage image(w, h, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Wall, monitors and keyboard behind; the desk in front.
  QLinearGradient wall(0, 0, 0, 420);
  wall.setColorAt(0, QColor(190, 186, 176));
  wall.setColorAt(1, QColor(160, 156, 146));
  p.fillRect(0, 0, w, 420, wall);
  for (int i = 0; i < 2; ++i) {
    const QRect monitor(140 + i * 760, 40, 640, 330);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 44));
    p.drawRoundedRect(monitor, 14, 14);
    p.setBrush(QColor(60, 90, 140));
    p.drawRect(monitor.adjusted(22, 22, -22, -40));
    p.setBrush(QColor(80, 80, 86));
    p.drawRect(monitor.center().x() - 30, monitor.bottom(), 60, 50);
  }
  QLinearGradient desk(0, 420, 0, h);
  desk.setColorAt(0, QColor(150, 110, 70));
  desk.setColorAt(1, QColor(112, 78, 46));
  p.fillRect(0, 420, w, h - 420, desk);
  p.setBrush(QColor(226, 224, 218));
  p.setPen(QPen(QColor(120, 118, 112), 3));
  p.drawRoundedRect(QRect(260, 440, 1100, 150), 12, 12);
  p.setPen(QPen(QColor(170, 168, 160), 2));
  for (int row = 0; row < 4; ++row)
    for (int key = 0; key < 22; ++key) p.drawRect(285 + key * 48 + (row % 2) * 12, 458 + row * 32, 40, 26);

  // The transparent base plate with the compass in a ring of four coils.
  const QRect plate(120, 640, 700, 520);
  p.setPen(QPen(QColor(220, 236, 240, 200), 4));
  p.setBrush(QColor(200, 230, 240, 90));
  p.drawRoundedRect(plate, 20, 20);
  const QPointF centre = plate.center();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(60, 60, 60), 16));
  p.drawEllipse(centre, 200, 200);
  for (int i = 0; i < 4; ++i) {
    const double a = i * M_PI / 2;
    const QPointF at(centre.x() + 200 * std::cos(a), centre.y() + 200 * std::sin(a));
    p.setPen(QPen(QColor(120, 60, 20), 2));
    p.setBrush(QColor(190, 110, 40));
    p.drawEllipse(at, 58, 58);
    p.setPen(QPen(QColor(150, 80, 30), 3));
    for (int turn = 0; turn < 6; ++turn) p.drawEllipse(at, 50 - turn * 7, 50 - turn * 7);
  }
  p.setPen(QPen(QColor(40, 40, 40), 4));
  p.setBrush(QColor(245, 245, 240));
  p.drawEllipse(centre, 110, 110);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 20, 20));
  p.drawPolygon(QPolygonF{centre + QPointF(0, -90), centre + QPointF(14, 0), centre + QPointF(-14, 0)});
  p.setBrush(QColor(40, 40, 40));
  p.drawPolygon(QPolygonF{centre + QPointF(0, 90), centre + QPointF(14, 0), centre + QPointF(-14, 0)});

  // The prototyping board with LEDs and screw terminals.
  const QRect board(880, 660, 320, 230);
  p.setPen(QPen(QColor(20, 70, 30), 3));
  p.setBrush(QColor(40, 130, 60));
  p.drawRect(board);
  for (int i = 0; i < 8; ++i) {
    p.setBrush(i % 2 ? QColor(240, 60, 40) : QColor(80, 230, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(915 + i * 36, 710), 11, 11);
    p.setBrush(QColor(30, 90, 200));
    p.drawRect(905 + i * 36, 820, 26, 40);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPoint(918 + i * 36, 840), 6, 6);
  }

  // The four-cell battery holder.
  const QRect holder(880, 940, 320, 190);
  p.setPen(QPen(Qt::black, 3));
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(holder);
  for (int i = 0; i < 4; ++i) {
    p.setBrush(QColor(200, 160, 40));
    p.drawRoundedRect(QRect(895 + i * 76, 960, 64, 150), 10, 10);
  }

  // The 25-pin connector, cabled to the development board and breadboard.
  const QRect dsub(1290, 700, 150, 60);
  p.setBrush(QColor(180, 180, 186));
  p.drawRoundedRect(dsub, 10, 10);
  p.setPen(QPen(QColor(120, 120, 130), 14, Qt::SolidLine, Qt::RoundCap));
  QPainterPath cable(QPointF(1365, 760));
  cable.cubicTo(1370, 860, 1260, 900, 1300, 980);
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);
  p.setPen(QPen(QColor(20, 60, 120), 3));
  p.setBrush(QColor(30, 90, 170));
  p.drawRect(1240, 980, 340, 160);
  p.setBrush(QColor(240, 240, 236));
  p.drawRect(1270, 1010, 280, 100);
  p.setPen(QPen(QColor(160, 160, 160), 1));
  for (int x = 1280; x < 1540; x += 14)
    for (int y = 1020; y < 1100; y += 14) p.drawPoint(x, y);
  // Wires from the board to the coils and the breadboard.
  const QColor wires[] = {QColor(220, 40, 40), QColor(40, 40, 220), QColor(240, 200, 40), QColor(30, 30, 30)};
  for (int i = 0; i < 4; ++i) {
    p.setPen(QPen(wires[i], 6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath wire(QPointF(905 + i * 36, 840));
    wire.cubicTo(860, 780 + i * 40, 760, 700 + i * 90, centre.x() + 260, centre.y() - 100 + i * 70);
    p.drawPath(wire);
  }
  return image;
}

bool save(const QImage& image, const QString& directory, const QString& name) {
  const QString path = directory + "/" + name + ".png";
  if (image.save(path)) return true;
  std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures OUTPUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  bool ok = save(arrowTile(110, 110, 180), out, "arrow_left") &&
            save(arrowTile(110, 110, 0), out, "arrow_right") &&
            save(arrowTile(111, 107, 90), out, "arrow_down") &&
            save(arrowTile(111, 107, -90), out, "arrow_up") && save(stopSign(), out, "stop_sign") &&
            save(stepperMotor(), out, "stepper_motor") && save(benchSetup(), out, "bench_setup");
  // Copies already at the size the window keeps, read from the files just
  // written as the window reads them: decoding the photograph whole at each
  // start took longer than making the rest of the window.
  for (const LayoutItem& item : LayoutItems()) {
    if (!ok || item.kind != LayoutKind::Picture || item.flags & layout_flag::kNaturalSize) continue;
    const QSize box(item.width / kTwipsPerPixel, item.height / kTwipsPerPixel);
    const QString name = QString::fromUtf8(item.picture.data(), qsizetype(item.picture.size()));
    QImageReader reader(out + "/" + name + ".png", "png");
    const QImage original = reader.read();
    if (original.width() > box.width() * 2 || original.height() > box.height() * 2)
      ok = save(ScalePicture(original, box), out, ScaledPictureName(name, box));
  }
  return ok ? 0 : 1;
}
