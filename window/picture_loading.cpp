#include "window/picture_loading.h"

#include <QFile>
#include <QImageReader>

namespace {

QImage ReadPng(const QString& path) {
  // PNG, read by Qt's own handler: a reader left to guess, or to check the
  // contents, loads every image format plugin to ask them.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

QImage ScalePicture(const QImage& original, QSize box) {
  const QSize most = box * 2;
  if (box.isValid() && (original.width() > most.width() || original.height() > most.height()))
    return original.scaled(most, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return original;
}

QString ScaledPictureName(const QString& name, QSize box) {
  const QSize most = box * 2;
  return QString("%1_%2x%3").arg(name).arg(most.width()).arg(most.height());
}

QImage LoadPicture(const QString& name, QSize box) {
  if (box.isValid()) {
    const QString scaled = ":/pictures/" + ScaledPictureName(name, box) + ".png";
    if (QFile::exists(scaled)) return ReadPng(scaled);
  }
  return ScalePicture(ReadPng(":/pictures/" + name + ".png"), box);
}

std::future<QImage> LoadPictureAsync(const QString& name, QSize box) {
  // Decoded when asked for, on the asking thread: with the photograph read
  // at its kept size, the seven pictures take about a millisecond, and a
  // thread of their own would keep a malloc arena of its own for the rest
  // of the run (some 400 kB resident).
  return std::async(std::launch::deferred, [name, box] { return LoadPicture(name, box); });
}
