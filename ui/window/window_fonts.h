#pragma once
// The fonts of the main window, by their designed names; startup.h maps the names to the
// fonts installed here.

#include <QFont>
#include <QString>

namespace hanverto {

inline const QString kFamilyTahoma = QStringLiteral("Tahoma");
inline const QString kFamilySongTi = QStringLiteral("宋体");

// A font of `family` with a character height of 12 pixels. Sizes are in Qt's logical pixels,
// so the font grows with the rest of the window on a high-resolution screen.
inline QFont windowFont(const QString& family, bool bold = false) {
  QFont font(family);
  font.setPixelSize(12);
  font.setBold(bold);
  return font;
}

}  // namespace hanverto
