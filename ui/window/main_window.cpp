#include "ui/window/main_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "conversion/big5_gb.h"
#include "conversion/commands.h"
#include "conversion/script_conversion.h"
#include "ui/window/about_box.h"
#include "ui/window/aligner.h"
#include "ui/window/button_column_keys.h"
#include "ui/window/enter_watcher.h"
#include "ui/window/error_report.h"
#include "ui/files_dialog/file_opening.h"
#include "ui/panes/idle_memory_release.h"
#include "ui/panes/one_level_undo.h"
#include "ui/window/outer_geometry.h"
#include "ui/panes/pane_edit.h"
#include "ui/panes/pane_text.h"
#include "ui/window/startup.h"
#include "ui/window/window_fonts.h"

// Sizes and positions are in Qt's logical pixels, as designed for a 96 DPI screen. On a denser
// screen Qt scales the whole window, fonts included (they are sized in pixels too), by the
// screen's device pixel ratio, which keeps every component in proportion to its text.

namespace hanverto {
namespace {

constexpr QRect kOuterGeometry(226, 138, 696, 530);
constexpr QSize kDesignClientSize(688, 503);

// The banner, the button column and the status bar keep these extents in every window size.
constexpr int kBannerHeight = 76;
constexpr int kButtonColumnWidth = 126;
constexpr int kStatusBarHeight = 19;
constexpr int kPaneBorder = 9;
constexpr int kPaneGap = 7;

QFrame* newPanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, int top) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(6, top, 120, 25);
  button->setFocusPolicy(Qt::ClickFocus);  // reached by click and arrow keys, not by Tab
  button->setAutoDefault(false);
  return button;
}

// The form's button of each command, as the form names it, in the order of the commands table.
struct CommandButton {
  Command command;
  QPushButton* TForm1::*member;
  const char* objectName;
  void (TForm1::*click)(QObject*);
};
constexpr CommandButton kCommandButtons[] = {
    {Command::Gb2Utf8, &TForm1::Button9, "Button9", &TForm1::Button9Click},
    {Command::Utf82Gb, &TForm1::Button2, "Button2", &TForm1::Button2Click},
    {Command::Gb2Big5, &TForm1::Button3, "Button3", &TForm1::Button3Click},
    {Command::Big52Gb, &TForm1::Button4, "Button4", &TForm1::Button4Click},
    {Command::Chs2Cht, &TForm1::Button5, "Button5", &TForm1::Button5Click},
    {Command::Cht2Chs, &TForm1::Button6, "Button6", &TForm1::Button6Click},
};

QPlainTextEdit* newPane(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* pane = new PaneEdit(parent);
  new OneLevelUndo(pane);
  pane->setObjectName(QLatin1String(name));
  pane->setGeometry(geometry);
  pane->setPlainText(text);
  pane->setTabChangesFocus(true);
  pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Qt draws the selection of an unfocused editor in the inactive colours; making those the
  // plain text colours shows the selection only while the pane has the focus.
  QPalette palette = pane->palette();
  palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                   palette.brush(QPalette::Inactive, QPalette::Base));
  palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   palette.brush(QPalette::Inactive, QPalette::Text));
  pane->setPalette(palette);
  return pane;
}

QLabel* newStatusPanel(QWidget* parent, const char* name, int width, Qt::Alignment alignment) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setAlignment(alignment | Qt::AlignVCenter);
  panel->resize(width, kStatusBarHeight);
  return panel;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Hanverto"));
  setFont(windowFont(kFamilyTahoma));
  resize(kDesignClientSize);

  // Created in tab order, which is also the order Qt's focus chain follows.
  createButtonColumn();
  createPanes();
  createBanner();
  createStatusBar();

  auto* aligner = new Aligner(this);
  aligner->add(Panel3, Align::Top);
  aligner->add(StatusBar1, Align::Bottom);
  aligner->add(Panel1, Align::Left);
  aligner->add(Panel2, Align::Client);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(300);

  connectHandlers();
  Timer1->start();
  new OuterGeometry(this, kOuterGeometry);
  Memo1->setFocus();  // the first control in tab order that is a tab stop
}

void TForm1::createButtonColumn() {
  Panel1 = newPanel(this, "Panel1");
  Panel1->setGeometry(0, kBannerHeight, kButtonColumnWidth, 408);
  // The commands' buttons in the order of the commands table, in pairs: 7 pixels apart inside a
  // pair and 17 between pairs; About 20 below.
  int top = 8;
  for (size_t i = 0; i < std::size(kCommandButtons); ++i) {
    const CommandRow& row = commandRow(kCommandButtons[i].command);
    this->*kCommandButtons[i].member = newButton(Panel1, kCommandButtons[i].objectName,
                                                 QString::fromUtf8(row.caption), top);
    top += i % 2 == 0 ? 32 : 42;
  }
  Button1 = newButton(Panel1, "Button1", QStringLiteral("About US"), top + 3);
}

void TForm1::createPanes() {
  Panel2 = newPanel(this, "Panel2");
  Panel2->setGeometry(kButtonColumnWidth, kBannerHeight, 562, 408);
  Memo1 = newPane(Panel2, "Memo1", QStringLiteral("原始文本\r\n"), QRect(9, 9, 544, 209));
  Panel4 = newPanel(Panel2, "Panel4");
  Panel4->setGeometry(9, 218, 544, kPaneGap);
  Memo2 = newPane(Panel2, "Memo2", QStringLiteral("转换后文本\r\n"), QRect(9, 225, 544, 174));

  auto* aligner = new Aligner(Panel2, kPaneBorder);
  aligner->add(Memo2, Align::Bottom);
  aligner->add(Panel4, Align::Bottom);
  aligner->add(Memo1, Align::Client);
}

void TForm1::createBanner() {
  Panel3 = new QLabel(QStringLiteral("Hanverto —— 中文编码与简繁体转换工具"), this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setGeometry(0, 0, kDesignClientSize.width(), kBannerHeight);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel3->setLineWidth(1);
  Panel3->setAlignment(Qt::AlignCenter);
  Panel3->setFont(windowFont(kFamilySongTi, /*bold=*/true));
  Panel3->setAutoFillBackground(true);
  QPalette banner = Panel3->palette();
  banner.setColor(QPalette::Window, banner.color(QPalette::Light));
  Panel3->setPalette(banner);

  Label2 = new QLabel(QStringLiteral("Hanverto: Chinese text converter"), Panel3);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setFont(windowFont(kFamilyTahoma, /*bold=*/true));
  QPalette maroon = Label2->palette();
  maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
  Label2->setPalette(maroon);
  Label2->move(16, 11);
  Label2->adjustSize();

  Label1 = new QLabel(QStringLiteral("GB2312、BIG5、UTF8 编码互转，简体繁体互换"), Panel3);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(windowFont(kFamilySongTi));
  Label1->move(317, 48);
  Label1->adjustSize();
}

void TForm1::createStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  QFont systemFont = QApplication::font(StatusBar1);  // the system's font, not the window's
  systemFont.setResolveMask(QFont::AllPropertiesResolved);
  StatusBar1->setFont(systemFont);
  StatusBar1->setGeometry(0, kDesignClientSize.height() - kStatusBarHeight,
                          kDesignClientSize.width(), kStatusBarHeight);
  // Three panels docked side by side; the size grip sits over the right end of the last one.
  auto* first = newStatusPanel(StatusBar1, "StatusPanel1", 168, Qt::AlignLeft);
  auto* second = newStatusPanel(StatusBar1, "StatusPanel2", 99, Qt::AlignLeft);
  auto* third = newStatusPanel(StatusBar1, "StatusPanel3", 50, Qt::AlignHCenter);
  third->setText(QStringLiteral("Hanverto 1.0  中文编码与简繁体转换"));
  auto* aligner = new Aligner(StatusBar1);
  aligner->add(first, Align::Left);
  aligner->add(second, Align::Left);
  aligner->add(third, Align::Client);
  StatusBar1->setSizeGripEnabled(true);
}

void TForm1::connectHandlers() {
  // Every handler runs through the error report: an exception leaving it is shown, not thrown
  // into Qt's event loop.
  auto bind = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
    connect(button, &QPushButton::clicked, this, [this, button, handler] {
      runReportingErrors(this, [&] { (this->*handler)(button); });
    });
  };
  for (const CommandButton& b : kCommandButtons) bind(this->*b.member, b.click);
  bind(Button1, &TForm1::Button1Click);

  connect(Timer1, &QTimer::timeout, this,
          [this] { runReportingErrors(this, [this] { Timer1Timer(Timer1); }); });

  auto* enter = new EnterWatcher(this);
  // The buttons in the form's tab order, which is also that of the arrow keys: the commands from
  // the second on, then the first (the form's last addition), then About.
  QList<QAbstractButton*> column;
  for (const CommandButton& b : kCommandButtons) column.append(this->*b.member);
  column.move(0, column.size() - 1);
  column.append(Button1);
  for (QAbstractButton* button : column) enter->watch(button);
  enter->watch(Memo1);
  enter->watch(Memo2);
  connect(enter, &EnterWatcher::entered, this, [this](QWidget* control) {
    runReportingErrors(this, [&] {
      if (control == Memo1) Memo1Enter(Memo1);
      if (control == Memo2) Memo2Enter(Memo2);
    });
  });

  // Tab chain: the buttons (which Tab skips, but from which it starts), then the two panes.
  QList<QWidget*> chain(column.begin(), column.end());
  chain << Memo1 << Memo2;
  for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  new ButtonColumnKeys(column, this);

  // A command's buffers and a pane's old text are freed memory the heap keeps for reuse; it goes
  // back to the system two seconds after the last change of a pane.
  new IdleMemoryRelease(this, {Memo1, Memo2}, 2000);

  // Files dropped on the window or chosen after Ctrl+O open the files dialog.
  new FileOpening(this, {Memo1->viewport(), Memo2->viewport()});
}

void TForm1::runCommand(AnsiText (*convert)(AnsiText)) {
  const AnsiText result = convert(readPane(Memo1));
  writePane(Memo2, result);
}

void TForm1::Button9Click(QObject*) { runCommand(commandRow(Command::Gb2Utf8).convert); }
void TForm1::Button2Click(QObject*) { runCommand(commandRow(Command::Utf82Gb).convert); }

void TForm1::Timer1Timer(QObject*) {
  // Panel2's height includes its border, so the output pane gets a little more than half of
  // the room inside it. Resizing the pane re-docks it and the others.
  Memo2->resize(Memo2->width(), Panel2->height() / 2);
}

AnsiText TForm1::Big52GB(AnsiText s) { return hanverto::Big52GB(std::move(s)); }
AnsiText TForm1::GB2Big5(AnsiText s) { return hanverto::GB2Big5(std::move(s)); }
AnsiText TForm1::GBCht2Chs(AnsiText s) { return hanverto::GBCht2Chs(std::move(s)); }
AnsiText TForm1::GBChs2Cht(AnsiText s) { return hanverto::GBChs2Cht(std::move(s)); }

void TForm1::Memo1Enter(QObject*) { Memo1->selectAll(); }
void TForm1::Memo2Enter(QObject*) { Memo2->selectAll(); }

void TForm1::Button3Click(QObject*) { runCommand(commandRow(Command::Gb2Big5).convert); }
void TForm1::Button4Click(QObject*) { runCommand(commandRow(Command::Big52Gb).convert); }
void TForm1::Button5Click(QObject*) { runCommand(commandRow(Command::Chs2Cht).convert); }
void TForm1::Button6Click(QObject*) { runCommand(commandRow(Command::Cht2Chs).convert); }

void TForm1::Button1Click(QObject*) { showAboutBox(this); }

}  // namespace hanverto
