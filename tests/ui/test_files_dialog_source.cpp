// The files dialog on files that are not in the encoding its conversion reads, offscreen: the
// plan (the check run when files are listed) flags them with the engine's reason, and 转换
// leaves them as they were, by the same rule the command line follows.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include "file_bytes.h"
#include "files/stream_converter.h"
#include "ui/files_dialog/files_dialog.h"
#include "window_test_support.h"

using hanverto::FilesDialog;
using hanverto::test_support::readBytes;
using hanverto::test_support::writeBytes;

namespace {

bool idle(FilesDialog* dialog) {
  return QTest::qWaitFor([dialog] { return !dialog->busy(); }, 20000);
}

// A row of the list, found by the file's path; `i` is -1 when none lists it.
struct Row {
  FilesDialog* dialog;
  int i;
  QString text(int column) const { return dialog->list()->text(i, column); }
};

Row rowNamed(FilesDialog* dialog, const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  for (int i = 0; i < dialog->list()->rowCount(); ++i) {
    if (dialog->list()->row(i).path == bytes) return {dialog, i};
  }
  return {dialog, -1};
}

QByteArray encoded(const QString& text, unsigned codePage) {
  hanverto::files::ConversionRequest r;
  r.command = hanverto::Command::Transcode;
  r.from = hanverto::kCodePageUtf8;
  r.to = codePage;
  return QByteArray::fromStdString(hanverto::files::convertWhole(r, text.toUtf8().toStdString()));
}

const QString kSimplified = QStringLiteral(
    "这是一个用来检测编码的句子，里面有足够多的汉字。今天天气很好，我们一起去公园散步吧。\n");
const QString kTraditional = QStringLiteral(
    "這是一個用來檢測編碼的句子，裡面有足夠多的漢字。今天天氣很好，我們一起去公園散步吧。\n");

}  // namespace

class FilesDialogSourceTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp_;
  QString dir_;

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void init() {
    static int count = 0;
    dir_ = tmp_.filePath(QString::number(++count));
    QVERIFY(QDir().mkpath(dir_ + "/in"));
  }

  // Each row: a conversion, the encoding it reads, a file's bytes, what the list says of it
  // before and after 转换, and whether 转换 changes it.
  void flagsAndLeavesAloneWhatTheConversionCannotRead_data() {
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detected");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("after");
    const QString otherBig5 = QStringLiteral("跳过：实为 Big5 编码，不是此转换读取的编码");
    QTest::newRow("Big5 under GB2312 to UTF8")
        << "GB2312 转 UTF8" << QString() << encoded(kTraditional, 950)
        << QStringLiteral("Big5 繁体") << otherBig5 << encoded(kTraditional, 950);
    QTest::newRow("Big5 under Simplified to Traditional, detected")
        << "简体 => 繁体" << QStringLiteral("自动检测") << encoded(kTraditional, 950)
        << QStringLiteral("Big5 繁体") << otherBig5 << encoded(kTraditional, 950);
    QTest::newRow("GBK under UTF8 to GB2312")
        << "UTF8 转 GB2312" << QString() << encoded(kSimplified, 936)
        << QStringLiteral("GBK 简体")
        << QStringLiteral("已是目标编码") << encoded(kSimplified, 936);
    const QByteArray russian = QStringLiteral("Привет, как дела у тебя сегодня?\n").toUtf8();
    QTest::newRow("Russian under Simplified to Traditional, detected")
        << "简体 => 繁体" << QStringLiteral("自动检测") << russian << QString()
        << QStringLiteral("跳过：不是中文文本") << russian;
    QTest::newRow("GBK under GB2312 to UTF8 is converted")
        << "GB2312 转 UTF8" << QString() << encoded(kSimplified, 936)
        << QStringLiteral("GBK 简体") << QStringLiteral("已转换") << kSimplified.toUtf8();
  }
  void flagsAndLeavesAloneWhatTheConversionCannotRead() {
    QFETCH(QString, conversion);
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detected);
    QFETCH(QString, result);
    QFETCH(QByteArray, after);
    const QString path = dir_ + "/in/a.txt";
    QVERIFY(writeBytes(path, bytes));
    FilesDialog dialog;
    const int index = dialog.conversions()->findText(conversion);
    QVERIFY2(index >= 0, qPrintable(conversion));
    dialog.conversions()->setCurrentIndex(index);
    if (!source.isEmpty()) {
      QVERIFY(dialog.sources()->findText(source) >= 0);
      dialog.sources()->setCurrentIndex(dialog.sources()->findText(source));
    }
    dialog.addPaths({path});
    QVERIFY(idle(&dialog));
    Row row = rowNamed(&dialog, path);
    QVERIFY(row.i >= 0);
    if (!detected.isEmpty()) QCOMPARE(row.text(FilesDialog::DetectedColumn), detected);
    // The plan says it before anything is converted ("将转换" for a file it would convert).
    const QString planned = result == QStringLiteral("已转换") ? QStringLiteral("将转换") : result;
    QCOMPARE(row.text(FilesDialog::ResultColumn), planned);
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    row = rowNamed(&dialog, path);
    QVERIFY(row.i >= 0);
    // A converted file's row also names its backup ("已转换，备份为 a.txt.bak").
    QVERIFY2(row.text(FilesDialog::ResultColumn).startsWith(result),
             qPrintable(row.text(FilesDialog::ResultColumn)));
    QCOMPARE(readBytes(path), after);
    QCOMPARE(QFile::exists(path + ".bak"), after != bytes);
  }
};

QTEST_MAIN(FilesDialogSourceTest)
#include "test_files_dialog_source.moc"
