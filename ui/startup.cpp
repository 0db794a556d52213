#include "ui/startup.h"

#include <QApplication>
#include <QFont>
#include <QString>

#include "ui/app_icon.h"
#include "ui/window_fonts.h"

namespace hanverto {

void installFontSubstitutions() {
  const QString chineseFallback = QStringLiteral("WenQuanYi Micro Hei");
  QFont::insertSubstitutions(kFamilyTahoma, {QStringLiteral("DejaVu Sans"), chineseFallback});
  QFont::insertSubstitutions(kFamilySongTi, {QStringLiteral("AR PL UMing CN"), chineseFallback});
}

void prepareApplication(QApplication& app) {
  installFontSubstitutions();
  app.setApplicationDisplayName(applicationTitle());
  app.setWindowIcon(appIcon());
}

}  // namespace hanverto
