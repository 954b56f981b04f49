#pragma once
// The panel's layout for the web page, made from the same table the window
// is built from: every element's place and size in pixels, its captions,
// font, colours and picture, the drawn lines and the focus order.
#include <QByteArray>

#include "model/mount_profile.h"

// {width, height, caption, items: [...], lines: [...], focusOrder: [...]}.
// Under a mount `profile` the captions say that mount's step and range, as
// the window's do.
QByteArray LayoutJson(const MountProfile* profile = nullptr);
