#include "ui/startup.h"

#include <QApplication>
#include <QFont>
#include <QString>

#include "conversion/reused_memory.h"
#include "ui/app_icon.h"
#include "ui/window_fonts.h"

namespace hanverto {

void installFontSubstitutions() {
  const QString chineseFallback = QStringLiteral("WenQuanYi Micro Hei");
  QFont::insertSubstitutions(kFamilyTahoma, {QStringLiteral("DejaVu Sans"), chineseFallback});
  QFont::insertSubstitutions(kFamilySongTi, {QStringLiteral("AR PL UMing CN"), chineseFallback});
}

void prepareApplication(QApplication& app) {
  // Each command allocates and frees buffers the size of the text; keep that memory for the next.
  keepFreedMemoryForReuse();
  installFontSubstitutions();
  app.setApplicationDisplayName(applicationTitle());
  app.setWindowIcon(appIcon());
}

}  // namespace hanverto
