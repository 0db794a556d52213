#pragma once
// The application icon: a red exclamation mark with a dark outline on a transparent ground, in
// the left half of the square. Drawn at 16 x 16 pixels; the larger sizes for desktops and
// task switchers are the same pixels enlarged, so every size shows the same sharp mark.

#include <QIcon>
#include <QImage>

namespace hanverto {

// The icon drawn at `scale` times 16 pixels square.
QImage appIconImage(int scale = 1);

// The icon at 16, 32, 48, 64, 128 and 256 pixels.
QIcon appIcon();

}  // namespace hanverto
