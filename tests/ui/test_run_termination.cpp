// The program itself, ended in the middle of converting files, leaves no temporary file
// (".NAME.XXXXXX") behind: killed by SIGTERM or SIGHUP, or its X server gone. The program runs
// on a private Xvfb with the files dialog converting a folder, held at its third file while the
// first two wait, written to temporary files, to be put in place; then it is ended. Every file is
// then either as it was or wholly converted. Skipped when Xvfb is not installed.
//
// The program is this test's own executable started again with --child FOLDER: it runs the
// window as the program does and opens the dialog on FOLDER.

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>

#include "file_bytes.h"
#include "private_x_server.h"
#include "ui/files_dialog/batch_runner.h"
#include "ui/files_dialog/file_opening.h"
#include "ui/files_dialog/files_dialog.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

const QByteArray kGbZhongWen = "\xD6\xD0\xCE\xC4\n";            // 中文, GB
const QByteArray kUtf8ZhongWen = "\xE4\xB8\xAD\xE6\x96\x87\n";  // 中文, UTF-8
constexpr int kFiles = 6;

using hanverto::test_support::readBytes;
using hanverto::test_support::writeBytes;

// The child: the window, the dialog on `folder`, its check of losses, then the conversion held
// at the third file (the marker file "held" beside the folder says so) until it is told to stop.
int runChild(const QString& folder) {
  return hanverto::runProgram(0, nullptr, [folder](hanverto::TForm1& form) {
    auto* opening = form.findChild<hanverto::FileOpening*>();
    hanverto::FilesDialog* dialog = opening->openDialog({QFile::encodeName(folder)});
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(dialog, &hanverto::FilesDialog::runEnded, dialog, [=] {
      QObject::disconnect(*once);
      hanverto::BatchRunner* runner = dialog->runner();
      auto started = std::make_shared<std::atomic<int>>(0);
      runner->setFileStartedOnWorker([=](const hanverto::files::PlannedFile&) {
        if (++*started != 3) return;
        QFile(folder + "/../held").open(QIODevice::WriteOnly);
        while (!runner->cancelRequested()) usleep(1000);
      });
      dialog->convertButton()->click();
    });
  });
}

QStringList temporaryFiles(const QString& folder) {
  static const QRegularExpression temporary(QStringLiteral("^\\..+\\.hanverto-[A-Za-z0-9]{6}$"));
  QStringList found;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    if (temporary.match(name).hasMatch()) found << name;
  }
  return found;
}

bool waitFor(const QString& path, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    if (QFile::exists(path)) return true;
    QTest::qWait(20);
  }
  return false;
}

}  // namespace

class RunTerminationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
      QSKIP("Xvfb is not installed");
  }

  void noTemporaryFileLeft_data() {
    QTest::addColumn<int>("signal");  // 0: the X server goes away
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("display lost") << 0;
  }
  void noTemporaryFileLeft() {
    QFETCH(int, signal);
    auto server = std::make_unique<hanverto::test_support::PrivateXServer>();
    QVERIFY(!server->display().isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 1; i <= kFiles; ++i) QVERIFY(writeBytes(folder + QStringLiteral("/%1.txt").arg(i), kGbZhongWen));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->display()));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    if (signal == 0) {
      // The toolkit ends the program by exit() mid-run: what the run's threads hold then is no
      // leak, and under the leak checker it would end the program by abort instead.
      const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
      environment.insert(QStringLiteral("ASAN_OPTIONS"),
                         asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), folder});
    QVERIFY(program.waitForStarted());
    auto end = qScopeGuard([&] {
      program.kill();
      program.waitForFinished();
    });
    QVERIFY2(waitFor(dir.filePath(QStringLiteral("held")), 30000), "the run did not start");
    // The two files done wait in temporary files for the flush before they are put in place.
    QVERIFY2(!temporaryFiles(folder).isEmpty(), "no temporary file to leave behind");

    if (signal != 0) {
      QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    } else {
      server.reset();  // ends the X server
    }
    QVERIFY(program.waitForFinished(20000));
    if (signal != 0) {
      QCOMPARE(program.exitStatus(), QProcess::CrashExit);  // ended by the signal
    } else {
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QVERIFY(program.exitCode() != 0);
    }
    QCOMPARE(temporaryFiles(folder), QStringList());
    for (int i = 1; i <= kFiles; ++i) {
      const QString name = folder + QStringLiteral("/%1.txt").arg(i);
      const QByteArray now = readBytes(name);
      QVERIFY2(now == kGbZhongWen || (now == kUtf8ZhongWen && readBytes(name + ".bak") == kGbZhongWen),
               qPrintable(name));
    }
  }
};

int main(int argc, char* argv[]) {
  if (argc == 3 && qstrcmp(argv[1], "--child") == 0) return runChild(QString::fromLocal8Bit(argv[2]));
  qunsetenv("QT_QPA_PLATFORM");
  QCoreApplication app(argc, argv);
  RunTerminationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_run_termination.moc"
