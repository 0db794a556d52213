#pragma once
// What the application object gets before the main window is created.

#include <QString>

class QApplication;

namespace hanverto {

// The application title (shown on the taskbar and on error reports), held as Unicode.
inline QString applicationTitle() { return QStringLiteral("Hanverto"); }

// Installs the font substitutions, then gives `app` its title and icon.
void prepareApplication(QApplication& app);

// The window's fonts are named as designed (Tahoma, 宋体); these substitutions pick the fonts
// that stand in for them here - DejaVu Sans, whose 12-pixel line is 14 pixels high like
// Tahoma's, and AR PL UMing CN - with WenQuanYi Micro Hei for Chinese characters the first one
// lacks, whatever else is installed.
void installFontSubstitutions();

}  // namespace hanverto
