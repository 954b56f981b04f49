#pragma once
// The panel's pictures, no larger than they are drawn: the bench photograph
// is 1632x1232 and shown at 177x113, so decoding it whole cost start-up some
// 20 ms (more than making the rest of the window), and keeping it whole 8 MB.
// The resources hold a copy of it at the size kept, which decodes in well
// under a millisecond.
#include <QImage>
#include <QSize>
#include <QString>
#include <future>

// The resource picture `name` (":/pictures/NAME.png"), decoded when the
// future is asked for; when `box` is valid, at most twice its size (the
// window may be scaled up), stretched as the picture is drawn into its box.
std::future<QImage> LoadPictureAsync(const QString& name, QSize box);

// The same, at once. Where the resources hold a copy already at that size
// (":/pictures/NAME_WxH.png", ScaledPictureName), it is read instead: the
// photograph's full size took more to decode than the rest of start-up.
QImage LoadPicture(const QString& name, QSize box);

// The picture `original` at most twice `box`, as the window keeps it; the
// copy tools/draw_pictures writes and a test compares with the resources'.
QImage ScalePicture(const QImage& original, QSize box);
// "NAME_WxH": the name of the copy of `name` already scaled for `box`.
QString ScaledPictureName(const QString& name, QSize box);
