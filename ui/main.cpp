// Hanverto: converts Chinese text between GB, Big5 and UTF-8 and between Simplified and
// Traditional characters, in one window.

#include <QApplication>

#include "conversion/user_codepage.h"
#include "ui/main_window.h"
#include "ui/startup.h"

int main(int argc, char* argv[]) {
  // Fixed from the locale the program was started in, before anything else runs.
  hanverto::userCodePage();
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form1;
  form1.show();
  return app.exec();
}
