#include "window/picture_loading.h"

#include <QImageReader>

std::future<QImage> LoadPictureAsync(const QString& name, QSize box) {
  return std::async(std::launch::async, [name, box] {
    QImageReader reader(":/pictures/" + name + ".png");
    QImage image = reader.read();
    const QSize most = box * 2;
    if (box.isValid() && (image.width() > most.width() || image.height() > most.height()))
      image = image.scaled(most, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
  });
}
