#pragma once
// Start-up: what the application object gets before the main window is created, and the
// program from start to end.

#include <QString>
#include <functional>

class QApplication;

namespace hanverto {

class TForm1;

// The application title (shown on the taskbar and on error reports), held as Unicode.
inline QString applicationTitle() { return QStringLiteral("Hanverto"); }

// Installs the font substitutions and the toolkit's Chinese translations, then gives `app` its
// icon. The title is each window's own
// caption: the application gets no display name, which the toolkit would append to every caption
// on some window systems (X11: "关于本程序 — Hanverto").
void prepareApplication(QApplication& app);

// The whole program: the application object, the main window shown, the message loop until the
// window is closed; returns the exit status. The window reads no command line, so `argc` and
// `argv` are not handed to the toolkit (its options -stylesheet, -platform, -qwindowtitle ... would
// otherwise be taken from them); the platform's environment (DISPLAY, QT_QPA_PLATFORM, scale
// factors, input method) still applies. `shown`, when given, is called once the window is shown.
int runProgram(int argc, char* argv[], const std::function<void(TForm1&)>& shown = {});

// The window's fonts are named as designed (Tahoma, 宋体); these substitutions pick the fonts
// that stand in for them here - DejaVu Sans, whose 12-pixel line is 14 pixels high like
// Tahoma's, and AR PL UMing CN - with WenQuanYi Micro Hei for Chinese characters the first one
// lacks, whatever else is installed.
void installFontSubstitutions();

// The toolkit's own words - the file chooser's columns, buttons, tooltips and menus, the editors'
// context menus - in Simplified Chinese like the rest of the window: Qt's qtbase_zh_CN catalog
// from its translations folder (Debian package qt6-translations-l10n). False when it is missing;
// those words then stay in English.
bool installToolkitTranslations(QApplication& app);

}  // namespace hanverto
