#include "ui/startup.h"

#include <QApplication>
#include <QFont>
#include <QString>

#include "conversion/reused_memory.h"
#include "ui/app_icon.h"
#include "ui/main_window.h"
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
  app.setWindowIcon(appIcon());
}

int runProgram(int, char*[], const std::function<void(TForm1&)>& shown) {
  // What the toolkit sees as the command line: the program's name alone. It keeps referring to
  // these for as long as the application object lives.
  static char name[] = "hanverto";
  static char* arguments[] = {name, nullptr};
  static int count = 1;
  QApplication app(count, arguments);
  prepareApplication(app);
  TForm1 form1;
  form1.show();
  if (shown) shown(form1);
  return app.exec();
}

}  // namespace hanverto
