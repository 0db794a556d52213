// The files dialog in the program itself on a real X server (a private Xvfb), driven as a user
// would through the window system with xdotool: Ctrl+O on the window, the file chooser given
// three files, the dialog's Convert key, and the files checked byte for byte. Skipped when Xvfb
// or xdotool is not installed. With HANVERTO_FILES_DIALOG_SHOT=FILE.png in the environment the
// dialog is photographed there before the conversion (for the README).

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "file_bytes.h"
#include "private_x_server.h"

namespace {

bool haveXServer = false;

const QByteArray kGbZhongWen = "\xD6\xD0\xCE\xC4";            // 中文, GB
const QByteArray kUtf8ZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文, UTF-8
const QByteArray kGbHanZi = "\xBA\xBA\xD7\xD6";               // 汉字, GB
const QByteArray kUtf8HanZi = "\xE6\xB1\x89\xE5\xAD\x97";     // 汉字, UTF-8

using hanverto::test_support::readBytes;
using hanverto::test_support::writeBytes;

// Runs a program to its end (ten seconds at most); its standard output.
QByteArray outputOf(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return process.readAllStandardOutput();
}

QByteArray xdotool(const QStringList& arguments) {
  return outputOf(QStringLiteral("xdotool"), arguments);
}

// The program's visible window captioned `name`; empty after fifteen seconds. The windows are
// found by process id and their names compared here: xdotool's search by name does not match
// names outside Latin-1.
QString windowNamed(const QString& name, const QProcess& program) {
  const QString pid = QString::number(program.processId());
  const QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired() && program.state() == QProcess::Running) {
    const QStringList windows =
        QString::fromUtf8(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), pid}))
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& window : windows) {
      if (QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), window})).trimmed() == name)
        return window;
    }
    QTest::qWait(100);
  }
  return {};
}

// Gives `window` the keyboard focus (there is no window manager to do it) and types `keys`.
void keys(const QString& window, const QStringList& keys) {
  xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} +
          keys);
}

void type(const QString& window, const QString& text) {
  xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool waitForBytes(const QString& path, const QByteArray& bytes) {
  const QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    if (readBytes(path) == bytes) return true;
    QTest::qWait(100);
  }
  return false;
}

}  // namespace

class FilesRealDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!haveXServer) QSKIP("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      QSKIP("xdotool is not installed");
  }

  void ctrlOConvertsTheChosenFilesInPlace() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(in));
    QVERIFY(writeBytes(in + "/a.txt", kGbZhongWen + "\r\n" + kGbHanZi + "\r\n"));
    QVERIFY(writeBytes(in + "/b.txt", kGbHanZi + "\n"));
    QVERIFY(writeBytes(in + "/c.txt", "plain ASCII\n"));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HANVERTO_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    auto end = qScopeGuard([&] {
      program.kill();
      program.waitForFinished();
    });

    const QString window = windowNamed(QStringLiteral("Hanverto"), program);
    QVERIFY2(!window.isEmpty(), "no window on this display");
    keys(window, {QStringLiteral("ctrl+o")});
    const QString chooser = windowNamed(QStringLiteral("选择要转换的文件"), program);
    QVERIFY2(!chooser.isEmpty(), "Ctrl+O opened no file chooser");
    // The folder first, then the three names in it.
    type(chooser, in + "/");
    keys(chooser, {QStringLiteral("Return")});
    QTest::qWait(300);
    type(chooser, QStringLiteral("\"a.txt\" \"b.txt\" \"c.txt\""));
    keys(chooser, {QStringLiteral("Return")});
    const QString dialog = windowNamed(QStringLiteral("转换文件"), program);
    QVERIFY2(!dialog.isEmpty(), "the chooser opened no files dialog");

    const QString shot = qEnvironmentVariable("HANVERTO_FILES_DIALOG_SHOT");
    if (!shot.isEmpty()) {
      QTest::qWait(1000);  // the check of losses shown
      outputOf(QStringLiteral("import"),
               {QStringLiteral("-window"), dialog, QStringLiteral("-silent"), shot});
      QVERIFY(QFile::exists(shot));
    }

    keys(dialog, {QStringLiteral("alt+c")});
    QVERIFY(waitForBytes(in + "/b.txt", kUtf8HanZi + "\n"));
    QVERIFY(waitForBytes(in + "/a.txt", kUtf8ZhongWen + "\r\n" + kUtf8HanZi + "\r\n"));
    QCOMPARE(readBytes(in + "/a.txt.bak"), kGbZhongWen + "\r\n" + kGbHanZi + "\r\n");
    QCOMPARE(readBytes(in + "/b.txt.bak"), kGbHanZi + "\n");
    // ASCII is the same in UTF-8: left alone, no backup.
    QCOMPARE(readBytes(in + "/c.txt"), QByteArray("plain ASCII\n"));
    QVERIFY(!QFile::exists(in + "/c.txt.bak"));

  }
};

int main(int argc, char* argv[]) {
  hanverto::test_support::PrivateXServer server;
  haveXServer = !server.display().isEmpty();
  if (haveXServer) qputenv("DISPLAY", server.display());
  qunsetenv("QT_QPA_PLATFORM");
  QCoreApplication app(argc, argv);
  FilesRealDisplayTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_files_real_display.moc"
