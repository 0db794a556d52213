#include "ui/window/startup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QList>
#include <QString>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "conversion/reused_memory.h"
#include "ui/files_dialog/run_termination.h"
#include "ui/window/app_icon.h"
#include "ui/window/main_window.h"
#include "ui/window/window_destroyed_watcher.h"
#include "ui/window/window_fonts.h"

namespace hanverto {
namespace {

// What the toolkit says while the application object is made, held back: when it cannot start
// (no display), the user gets one line instead of its account of plugins, and no core dump.
QList<std::pair<QtMsgType, QString>>* heldMessages = nullptr;

void holdStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    heldMessages->append({type, message});
    return;
  }
  // The reason the platform gave, as one line of printable text.
  QString reason = QStringLiteral("no display to show it on");
  for (const auto& [heldType, text] : *heldMessages) {
    if (text.contains(QLatin1String("display"), Qt::CaseInsensitive)) {
      reason = text.section(u'\n', 0, 0).trimmed();
      break;
    }
  }
  for (QChar& c : reason) {
    if (c.category() == QChar::Other_Control) c = u'?';
  }
  std::fprintf(stderr, "hanverto: cannot open the window: %s\n", reason.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void installFontSubstitutions() {
  const QString chineseFallback = QStringLiteral("WenQuanYi Micro Hei");
  QFont::insertSubstitutions(kFamilyTahoma, {QStringLiteral("DejaVu Sans"), chineseFallback});
  QFont::insertSubstitutions(kFamilySongTi, {QStringLiteral("AR PL UMing CN"), chineseFallback});
}

bool installToolkitTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return app.installTranslator(translator);
}

void prepareApplication(QApplication& app) {
  // Each command allocates and frees buffers the size of the text; keep that memory for the next.
  keepFreedMemoryForReuse();
  installFontSubstitutions();
  if (!installToolkitTranslations(app)) {
    std::fprintf(stderr, "hanverto: Qt's Chinese translations (qtbase_zh_CN.qm, Debian package "
                         "qt6-translations-l10n) are not installed: the file chooser's own words "
                         "stay in English\n");
  }
  app.setWindowIcon(appIcon());
}

int runProgram(int, char*[], const std::function<void(TForm1&)>& shown) {
  // What the toolkit sees as the command line: the program's name alone. It keeps referring to
  // these for as long as the application object lives.
  static char name[] = "hanverto";
  static char* arguments[] = {name, nullptr};
  static int count = 1;
  // Before the toolkit starts any thread of its own.
  takeTerminationSignals();
  QList<std::pair<QtMsgType, QString>> held;
  heldMessages = &held;
  const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
  QApplication app(count, arguments);
  qInstallMessageHandler(previous);
  heldMessages = nullptr;
  for (const auto& [type, text] : held) {
    if (previous) {
      previous(type, QMessageLogContext(), text);
    } else {
      qt_message_output(type, QMessageLogContext(), text);
    }
  }
  prepareApplication(app);
  cleanUpRunsAtExit();
  TForm1 form1;
  form1.show();
  WindowDestroyedWatcher destroyed(form1.winId());
  app.installNativeEventFilter(&destroyed);
  if (shown) shown(form1);
  return app.exec();
}

}  // namespace hanverto
