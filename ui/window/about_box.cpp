#include "ui/window/about_box.h"

#include <QMessageBox>
#include <QStringList>

#include "ui/window/modal_box.h"

namespace hanverto {

// Held as Unicode so that they read correctly whatever the user's locale is.
QString aboutCaption() { return QStringLiteral("关于本程序"); }

QString aboutText() {
  const QStringList lines = {
      QStringLiteral("Hanverto 1.0"),
      QString(),
      // Three trailing spaces belong to this line.
      QStringLiteral("本程序用 C++ 和 Qt 编写，技术资料收集自网络。   "),
      QString(),
      QStringLiteral("https://www.unicode.org/"),
      QStringLiteral("https://github.com/BYVoid/OpenCC"),
      QStringLiteral("https://icu.unicode.org/"),
      QStringLiteral("https://www.qt.io/"),
  };
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

void showAboutBox(QWidget* owner) {
  QMessageBox box(QMessageBox::Information, aboutCaption(), aboutText(), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  execReactivating(box);
}

}  // namespace hanverto
