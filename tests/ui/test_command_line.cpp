// The window reads no command line: the toolkit's own options, given to the program, change
// nothing, while the platform's environment (QT_QPA_PLATFORM here) still applies. The program
// makes its own application object, so this test has none of its own.

#include <QApplication>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "conversion/user_codepage.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

// One test starts the built program as a separate process without a usable display and reads its
// exit code and error output. The other calls runProgram() in this process with toolkit options in
// argv, and records what the window and the application look like while shown. main() settles the
// locale first, then runs both through QTest::qExec() without creating an application object.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // Without a display the program says so in one line and ends with status 1, no core dump.
  void noDisplayIsOneLine_data() {
    // An empty value in either column leaves that variable out of the program's environment.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::newRow("X11, DISPLAY not set") << "xcb" << QString();
    QTest::newRow("X11, no server on the display") << "xcb"
                                                   << ":65001";
    QTest::newRow("the default platform, nothing set") << QString() << QString();
  }

  void noDisplayIsOneLine() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variables of the session running the test are removed first, or the program could find a
    // working display through them.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
      environment.remove(QLatin1String(name));
    }
    if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HANVERTO_PROGRAM), QStringList());
    // Waiting this way needs no event loop. A program that stays open instead of giving up fails
    // here after 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    const QByteArray errors = program.readAllStandardError();
    // An abort would count as a crash exit, so this is checked before the exit code is relied on.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(errors.startsWith("hanverto: ") && errors.count('\n') == 1 && errors.endsWith('\n'),
             errors.constData());
    QVERIFY2(errors.contains("display"), errors.constData());
  }

  void toolkitOptionsChangeNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray styleSheet = dir.filePath(QStringLiteral("red.qss")).toLocal8Bit();
    QFile file(QString::fromLocal8Bit(styleSheet));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("* { background: red; font-size: 40px; }");
    file.close();

    // Each option would leave a trace or stop the start if the toolkit obeyed it: the unknown
    // platform alone would keep a Qt application from starting.
    std::vector<QByteArray> options = {
        "hanverto",      "-stylesheet", styleSheet,
        "-reverse",      "-style",      "windows",
        "-qwindowtitle", "Other title", "-qwindowgeometry",
        "200x100+5+5",   "-platform",   "no-such-platform",
        "-session",      "none",        "-nograb",
        "-name",         "other",
    };
    // The pointers lead into the byte arrays in options, which must stay unchanged until
    // runProgram() returns. The closing null is not counted: argc is 17, argv has 18 entries.
    std::vector<char*> argv;
    for (QByteArray& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);

    struct Seen {
      bool shown = false;
      QString platform, styleSheet, style, title, handleTitle;
      // Starts as the opposite of the expected value, so the check below cannot pass on a default.
      Qt::LayoutDirection direction = Qt::RightToLeft;
      QRect geometry;
    } seen;
    const int status = hanverto::runProgram(
        static_cast<int>(options.size()), argv.data(), [&](hanverto::TForm1& form) {
          seen.shown = true;
          seen.platform = QGuiApplication::platformName();
          seen.styleSheet = qApp->styleSheet();
          seen.style = QApplication::style()->name();
          seen.title = form.windowTitle();
          seen.handleTitle = form.windowHandle() ? form.windowHandle()->title() : QString();
          seen.direction = QGuiApplication::layoutDirection();
          seen.geometry = form.frameGeometry();
          // The zero timer puts the close off until the event loop runs, after this callback has
          // returned.
          QTimer::singleShot(0, &form, &QWidget::close);  // closing the window ends the program
        });
    QCOMPARE(status, 0);
    QVERIFY(seen.shown);
    // The test must be run with QT_QPA_PLATFORM set to offscreen; main() does not set it.
    QCOMPARE(seen.platform, QStringLiteral("offscreen"));
    QCOMPARE(seen.styleSheet, QString());
    QVERIFY2(seen.style.compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0,
             qPrintable(seen.style));
    QCOMPARE(seen.title, QStringLiteral("Hanverto"));
    QCOMPARE(seen.handleTitle, QStringLiteral("Hanverto"));
    QCOMPARE(seen.direction, Qt::LeftToRight);
    QCOMPARE(seen.geometry, QRect(226, 138, 696, 530));
  }
};

// LC_ALL and LC_CTYPE outrank LANG, so both are cleared before LANG is set. If the code page still
// is not 936, the program ends with 1 and no test runs.
int main(int argc, char* argv[]) {
  qunsetenv("LC_ALL");
  qunsetenv("LC_CTYPE");
  qputenv("LANG", "zh_CN.UTF-8");
  if (hanverto::userCodePage() != 936) return 1;
  CommandLineTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_command_line.moc"
