/*
 * Paints a 16 x 16 character map as blocks of solid colour and gathers the result at six scales
 * into one icon. Each map cell becomes a whole square, so enlarging blurs nothing.
 */
#include "ui/window/app_icon.h"

#include <QColor>
#include <QPainter>

namespace hanverto {
namespace {

// The 16 x 16 picture: '#' outline, 'r' red, '.' transparent. The mark keeps to columns 0-7.
constexpr const char* kPixels[16] = {
    "................",  //
    ".#####..........",  //
    ".#rrr#..........",  //
    ".#rrr#..........",  //
    ".#rrr#..........",  //
    ".#rrr#..........",  //
    ".#rrr#..........",  //
    ".#rrr#..........",  //
    "..#r#...........",  //
    "..#r#...........",  //
    "..###...........",  //
    "................",  //
    ".#####..........",  //
    ".#rrr#..........",  //
    ".#rrr#..........",  //
    ".#####..........",  //
};

const QColor kRed(0xE0, 0x10, 0x10);
const QColor kOutline(0x40, 0x00, 0x00);

}  // namespace

QImage appIconImage(int scale) {
  QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels and the loop skips '.' cells, so the ground has to be
  // cleared first.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const char pixel = kPixels[y][x];
      if (pixel == '.') continue;
      // At scale 3 the cell in column 2, row 1 covers x 6 to 8 and y 3 to 5.
      painter.fillRect(x * scale, y * scale, scale, scale, pixel == '#' ? kOutline : kRed);
    }
  }
  return image;
}

QIcon appIcon() {
  QIcon icon;
  for (int scale : {1, 2, 3, 4, 8, 16}) icon.addPixmap(QPixmap::fromImage(appIconImage(scale)));
  return icon;
}

}  // namespace hanverto
