#pragma once
// The panel's pictures decoded off the GUI thread while the rest of the
// window is built, and no larger than they are drawn: the bench photograph
// is 1632x1232 and shown at 177x113, so decoding it whole on the GUI thread
// cost start-up some 20 ms, and keeping it whole 8 MB.
#include <QImage>
#include <QSize>
#include <QString>
#include <future>

// Starts decoding the resource picture `name` (":/pictures/NAME.png");
// when `box` is valid, the result is at most twice its size (the window may
// be scaled up), stretched as the picture is drawn into its box.
std::future<QImage> LoadPictureAsync(const QString& name, QSize box);
