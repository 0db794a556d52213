#pragma once
// The program's one window: a banner across the top, the column of command buttons on the left,
// the input pane above the output pane on the right, and a status bar.
//
// Names follow the form-designer convention the window was designed with: components by kind
// and number (Button9, Memo1, ...), handlers by component and event (Button9Click, Memo1Enter,
// ...). Every handler is called with the component that raised the event and does not use it.

#include <QWidget>

#include "conversion/text_types.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;

namespace hanverto {

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // Components, owned by the window.
  QFrame* Panel1;         // the command-button column
  QPushButton* Button2;   // UTF-8 -> GB
  QPushButton* Button3;   // GB -> Big5
  QPushButton* Button4;   // Big5 -> GB
  QPushButton* Button5;   // Simplified -> Traditional
  QPushButton* Button6;   // Traditional -> Simplified
  QPushButton* Button9;   // GB -> UTF-8
  QFrame* Panel2;         // holds both panes
  QPlainTextEdit* Memo1;  // input pane
  QPlainTextEdit* Memo2;  // output pane
  QTimer* Timer1;         // keeps the output pane at half the height of Panel2
  QLabel* Panel3;         // the banner, with its own caption
  QFrame* Panel4;         // spacer between the panes
  QLabel* Label1;
  QPushButton* Button1;  // About
  QLabel* Label2;
  QStatusBar* StatusBar1;

  // Handlers.
  void Button9Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Timer1Timer(QObject* Sender);
  // The four conversions between GB, Big5 and the two scripts (they use no window state).
  static AnsiText Big52GB(AnsiText s);
  static AnsiText GB2Big5(AnsiText s);
  static AnsiText GBCht2Chs(AnsiText s);
  static AnsiText GBChs2Cht(AnsiText s);
  void Memo1Enter(QObject* Sender);
  void Memo2Enter(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void Button5Click(QObject* Sender);
  void Button6Click(QObject* Sender);
  void Button1Click(QObject* Sender);

 private:
  void createBanner();
  void createButtonColumn();
  void createPanes();
  void createStatusBar();
  void connectHandlers();

  // Reads the input pane, converts it and shows the result in the output pane.
  void runCommand(AnsiText (*convert)(AnsiText));
};

}  // namespace hanverto
