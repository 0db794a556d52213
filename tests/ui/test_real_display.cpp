// The window on a real X server (a private Xvfb), where the window system shows what the
// offscreen platform cannot: the captions the windows carry, the clipboard as other programs
// see it, and the program itself started with the toolkit's options. Skipped when Xvfb is not
// installed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <stdexcept>

#include "private_x_server.h"
#include "ui/window/error_report.h"
#include "window_test_support.h"

using hanverto::readPane;
using hanverto::TForm1;
using hanverto::test_support::setPaneBytes;

namespace {

bool haveXServer = false;

// Runs a program to its end while this one keeps answering the window system (another client
// may be asking it for the clipboard); its standard output, or an empty array after ten seconds.
QByteArray outputOf(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  const QDeadlineTimer deadline(10000);
  while (!process.waitForFinished(10)) {
    QCoreApplication::processEvents();
    if (deadline.hasExpired() || process.state() == QProcess::NotRunning) break;
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return process.readAllStandardOutput();
}

// A text property of an X window as UTF-8 text, read by xprop; "(none)" when it is not set.
QString windowProperty(WId window, const char* property) {
  const QByteArray out =
      outputOf(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                         QStringLiteral("-notype"), QLatin1String(property)});
  const qsizetype first = out.indexOf('"'), last = out.lastIndexOf('"');
  if (first < 0 || last <= first) return QStringLiteral("(none)");
  return QString::fromUtf8(out.mid(first + 1, last - first - 1));
}

// Both names the window system shows for a window, as "_NET_WM_NAME|WM_NAME".
QString captionsOf(WId window) {
  return windowProperty(window, "_NET_WM_NAME") + u'|' + windowProperty(window, "WM_NAME");
}

// In the child started by the clipboard test: prints the clipboard's text as another program
// receives it, in UTF-8, after its list of formats.
int printClipboard(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return 1;
  const QByteArray text = data->text().toUtf8();
  fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  return 0;
}

// Shows the window and makes it active: with no window manager on the private server, nothing
// else would.
bool showActive(TForm1& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  form.activateWindow();
  return QTest::qWaitForWindowActive(&form);
}

// The first visible window of a running program, found by its process id; empty after fifteen
// seconds without one.
QString windowOf(const QProcess& program) {
  const QString pid = QString::number(program.processId());
  const QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired() && program.state() == QProcess::Running) {
    const QString window =
        QString::fromUtf8(outputOf(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), pid}))
            .section(u'\n', 0, 0);
    if (!window.isEmpty()) return window;
    QTest::qWait(100);
  }
  return {};
}

}  // namespace

class RealDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void init() {
    if (!haveXServer) QSKIP("Xvfb is not installed");
  }

  // Each window is captioned exactly as designed: the toolkit appends nothing.
  void captionsAreTheDesignedOnes() {
    TForm1 form;
    QVERIFY(showActive(form));
    QCOMPARE(captionsOf(form.winId()), QStringLiteral("Hanverto|Hanverto"));

    QString about;
    hanverto::test_support::answerNextMessageBox([&](QMessageBox* box) {
      if (!QTest::qWaitForWindowExposed(box)) return;
      about = captionsOf(box->winId());
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(about, QStringLiteral("关于本程序|关于本程序"));

    QString report;
    hanverto::test_support::answerNextMessageBox([&](QMessageBox* box) {
      if (!QTest::qWaitForWindowExposed(box)) return;
      report = captionsOf(box->winId());
    });
    hanverto::runReportingErrors(&form, [] { throw std::bad_alloc(); });
    QCOMPARE(report, QStringLiteral("Hanverto|Hanverto"));
  }

  // 中 converted to UTF-8 is E4 B8 AD, shown as 涓 and a byte that forms no GB character. The
  // user's Ctrl+A, Ctrl+C, Ctrl+V carries the exact bytes into the input pane, and another
  // program gets readable text from the clipboard.
  void clipboardCarriesTheBytes() {
    TForm1 form;
    QVERIFY(showActive(form));
    setPaneBytes(form.Memo1, "\xD6\xD0");
    QTest::mouseClick(form.Button9, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), std::string("\xE4\xB8\xAD"));
    QTest::keyClick(&form, Qt::Key_Tab, Qt::ShiftModifier);  // from the button to the output
    QCOMPARE(QApplication::focusWidget(), form.Memo2);
    QTest::keyClick(form.Memo2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo2, Qt::Key_C, Qt::ControlModifier);

    const QByteArray seen =
        outputOf(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-clipboard")});
    QCOMPARE(QString::fromUtf8(seen), QStringLiteral("涓\uFFFD"));

    QTest::keyClick(form.Memo2, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(readPane(form.Memo1), std::string("\xE4\xB8\xAD"));
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QCOMPARE(readPane(form.Memo2), std::string("\xD6\xD0"));
  }

  // The program itself, given the toolkit's options, takes none of them: it opens on this
  // display (not -display, not -platform), with its own caption and place, and never opens the
  // style sheet (a FIFO here, which would also hold the program up).
  void programTakesNoToolkitOptions() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("style.qss"));
    QVERIFY(mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    program.setProcessEnvironment(environment);
    program.start(
        QStringLiteral(HANVERTO_PROGRAM),
        {QStringLiteral("-stylesheet"), fifo, QStringLiteral("-qwindowtitle"),
         QStringLiteral("Other"), QStringLiteral("-qwindowgeometry"),
         QStringLiteral("300x200+10+10"), QStringLiteral("-reverse"), QStringLiteral("-platform"),
         QStringLiteral("offscreen"), QStringLiteral("-display"), QStringLiteral(":65000")});
    QVERIFY(program.waitForStarted());
    const QString window = windowOf(program);
    const bool stylesheetOpened = [&] {
      const int fd = open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      return fd >= 0 || errno != ENXIO;  // ENXIO: no process has it open for reading
    }();
    QString geometry;
    if (!window.isEmpty()) {
      geometry = QString::fromUtf8(outputOf(QStringLiteral("xdotool"),
                                            {QStringLiteral("getwindowgeometry"), window}))
                     .simplified();
    }
    const QString captions = window.isEmpty() ? QString() : captionsOf(window.toULongLong());
    program.kill();
    program.waitForFinished();
    QVERIFY2(!window.isEmpty(), "no window on this display");
    QVERIFY(!stylesheetOpened);
    QCOMPARE(captions, QStringLiteral("Hanverto|Hanverto"));
    QVERIFY2(geometry.contains(QStringLiteral("Position: 226,138")) &&
                 geometry.contains(QStringLiteral("Geometry: 696x530")),
             qPrintable(geometry));
  }

  // Another client destroys the main window: the program ends, as when the window is closed.
  void destroyedWindowEndsTheProgram() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HANVERTO_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    const QString window = windowOf(program);
    QVERIFY2(!window.isEmpty(), "no window on this display");
    // XDestroyWindow from a client of its own (python3 and Xlib, as any other program could).
    const QString destroy = QStringLiteral(
        "import ctypes,sys\n"
        "x=ctypes.CDLL('libX11.so.6')\n"
        "x.XOpenDisplay.restype=ctypes.c_void_p\n"
        "d=x.XOpenDisplay(None)\n"
        "x.XDestroyWindow(ctypes.c_void_p(d),ctypes.c_ulong(int(sys.argv[1])))\n"
        "x.XSync(ctypes.c_void_p(d),0)\n");
    outputOf(QStringLiteral("python3"), {QStringLiteral("-c"), destroy, window});
    // It may have ended already while the destroying client ran.
    const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(10000);
    if (!ended) {
      program.kill();
      program.waitForFinished();
    }
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }
};

int main(int argc, char* argv[]) {
  if (argc == 2 && qstrcmp(argv[1], "--print-clipboard") == 0) return printClipboard(argc, argv);
  hanverto::test_support::PrivateXServer server;
  haveXServer = !server.display().isEmpty();
  if (haveXServer) {
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  QApplication app(argc, argv);
  RealDisplayTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_real_display.moc"
