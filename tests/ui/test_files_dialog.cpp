// The files dialog, offscreen: opened by Ctrl+O and by a drop on the window, its list of files,
// the preview, the characters a conversion would lose, converting in place with a backup and into
// a folder, and Cancel leaving the file being converted as it was. The files are checked byte
// for byte.

#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QUrl>
#include <atomic>

#include "file_bytes.h"
#include "ui/files_dialog/batch_runner.h"
#include "ui/files_dialog/file_opening.h"
#include "ui/files_dialog/files_dialog.h"
#include "window_test_support.h"

using hanverto::FileOpening;
using hanverto::FilesDialog;
using hanverto::TForm1;

namespace {

const QByteArray kGbZhongWen = "\xD6\xD0\xCE\xC4";            // 中文, GB
const QByteArray kUtf8ZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文, UTF-8
const QByteArray kBig5ZhongWen = "\xA4\xA4\xA4\xE5";          // 中文, Big5
const QByteArray kGbHanZi = "\xBA\xBA\xD7\xD6";               // 汉字, GB
const QByteArray kGbHanZiTraditional = "\x9D\x68\xD7\xD6";    // 漢字, GB
const QByteArray kUtf8Emoji = "\xF0\x9F\x98\x80";             // U+1F600, not in GB

using hanverto::test_support::readBytes;
using hanverto::test_support::writeBytes;

// Waits until the dialog's runs have ended (each run ends by itself or fails the test by timeout).
bool idle(FilesDialog* dialog) {
  return QTest::qWaitFor([dialog] { return !dialog->busy(); }, 20000);
}

// A row of the list, found by the file's path; `i` is -1 when none lists it.
struct Row {
  FilesDialog* dialog;
  int i;
  QString text(int column) const { return dialog->list()->text(i, column); }
  QString toolTip(int column) const {
    return dialog->list()->data(dialog->list()->index(i, column), Qt::ToolTipRole).toString();
  }
};

Row rowNamed(FilesDialog* dialog, const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  for (int i = 0; i < dialog->list()->rowCount(); ++i) {
    if (dialog->list()->row(i).path == bytes) return {dialog, i};
  }
  return {dialog, -1};
}

void select(FilesDialog* dialog, const Row& row) {
  dialog->files()->setCurrentIndex(dialog->list()->index(row.i, 0));
}

void chooseConversion(FilesDialog* dialog, const QString& caption) {
  const int index = dialog->conversions()->findText(caption);
  QVERIFY2(index >= 0, qPrintable(caption));
  dialog->conversions()->setCurrentIndex(index);
}

QStringList listed(FilesDialog* dialog) {
  QStringList rows;
  for (int i = 0; i < dialog->list()->rowCount(); ++i) {
    const hanverto::FileRow& row = dialog->list()->row(i);
    rows << row.fullName + u'|' + row.encoding + u'|' + row.result;
  }
  return rows;
}

// Sends a drag of `data` into `target` and drops it there, as the window system would.
void dragAndDrop(QWidget* target, QMimeData* data) {
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

}  // namespace

class FilesDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp_;
  QString dir_;  // a folder of files made afresh for each test

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void init() {
    static int count = 0;
    dir_ = tmp_.filePath(QString::number(++count));
    QVERIFY(QDir().mkpath(dir_ + "/in/sub"));
    QVERIFY(writeBytes(dir_ + "/in/a.txt", kGbZhongWen + "\r\n"));
    QVERIFY(writeBytes(dir_ + "/in/sub/b.txt", kGbHanZi + "\n"));
    QVERIFY(symlink("a.txt", QFile::encodeName(dir_ + "/in/link.txt").constData()) == 0);
  }

  void ctrlOOpensTheChosenFiles() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    auto* opening = form.findChild<FileOpening*>();
    QVERIFY(opening != nullptr);
    QWidget* chooserParent = nullptr;
    opening->setChooser([&](QWidget* parent) {
      chooserParent = parent;
      return QStringList{dir_ + "/in/a.txt"};
    });
    const std::string inputBefore = hanverto::readPane(form.Memo1);
    QTextCursor caret = form.Memo1->textCursor();
    caret.setPosition(2);
    form.Memo1->setTextCursor(caret);
    QTest::keyClick(form.Memo1, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(chooserParent, &form);
    auto* dialog = form.findChild<FilesDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("转换文件"));
    QVERIFY(dialog->isModal());
    QVERIFY(idle(dialog));
    QCOMPARE(listed(dialog), QStringList{dir_ + "/in/a.txt|GBK|将转换"});
    QCOMPARE(hanverto::readPane(form.Memo1), inputBefore);  // the key reached no pane
    dialog->close();
    // Back in the window, the pane has the focus it had, its caret where it was, nothing selected.
    form.activateWindow();  // as the window system does when the dialog goes
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QCOMPARE(form.Memo1->textCursor().position(), 2);
    QVERIFY(!form.Memo1->textCursor().hasSelection());

    // A chooser left without a choice opens nothing.
    opening->setChooser([](QWidget*) { return QStringList(); });
    QTest::keyClick(form.Memo1, Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    for (auto* d : form.findChildren<FilesDialog*>()) QVERIFY(!d->isVisible());
  }

  void dropOnTheWindowOpensTheDialog_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("on the window") << "Form1";
    QTest::newRow("on the input pane") << "Memo1";
    QTest::newRow("on the output pane") << "Memo2";
    QTest::newRow("on the banner") << "Panel3";
  }
  void dropOnTheWindowOpensTheDialog() {
    QFETCH(QString, target);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QWidget* widget = target == "Form1" ? &form : form.findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    if (auto* pane = qobject_cast<QPlainTextEdit*>(widget)) widget = pane->viewport();
    const std::string inputBefore = hanverto::readPane(form.Memo1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir_ + "/in")});
    dragAndDrop(widget, &data);
    auto* dialog = form.findChild<FilesDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(idle(dialog));
    // The folder walked to the bottom, its link listed and not followed.
    QCOMPARE(listed(dialog),
             (QStringList{dir_ + "/in/a.txt|GBK|将转换", dir_ + "/in/link.txt||跳过：符号链接",
                          dir_ + "/in/sub/b.txt|GBK|将转换"}));
    QCOMPARE(hanverto::readPane(form.Memo1), inputBefore);  // no path typed into a pane
    dialog->close();
  }

  // While the dialog is open, another drop joins its list instead of opening a second dialog
  // (the engine converts one run at a time).
  void aSecondDropJoinsTheOpenDialog() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QMimeData first, second;
    first.setUrls({QUrl::fromLocalFile(dir_ + "/in/a.txt")});
    second.setUrls({QUrl::fromLocalFile(dir_ + "/in/sub/b.txt")});
    dragAndDrop(&form, &first);
    dragAndDrop(form.Memo2->viewport(), &second);
    QCOMPARE(form.findChildren<FilesDialog*>().size(), 1);
    auto* dialog = form.findChild<FilesDialog*>();
    QVERIFY(idle(dialog));
    QCOMPARE(listed(dialog),
             (QStringList{dir_ + "/in/a.txt|GBK|将转换", dir_ + "/in/sub/b.txt|GBK|将转换"}));
    dialog->close();
  }

  // A name written on Chinese Windows (GBK bytes, not UTF-8) comes through the drop as bytes, and
  // the file is converted, not failed as missing.
  void dropKeepsANameThatIsNotUtf8() {
    const QByteArray gbName = QFile::encodeName(dir_) + "/in/" + kGbZhongWen + ".txt";
    {
      FILE* f = fopen(gbName.constData(), "wb");
      QVERIFY(f != nullptr);
      fwrite(kGbHanZi.constData(), 1, size_t(kGbHanZi.size()), f);
      fclose(f);
    }
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QMimeData data;
    data.setUrls({QUrl::fromEncoded("file://" + gbName.toPercentEncoding("/"))});
    dragAndDrop(&form, &data);
    auto* dialog = form.findChild<FilesDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(idle(dialog));
    QCOMPARE(dialog->list()->rowCount(), 1);
    QCOMPARE(dialog->list()->text(0, FilesDialog::ResultColumn),
             QStringLiteral("将转换"));
    QCOMPARE(dialog->before()->toPlainText(), QStringLiteral("汉字"));
    QTest::mouseClick(dialog->convertButton(), Qt::LeftButton);
    QVERIFY(idle(dialog));
    FILE* f = fopen(gbName.constData(), "rb");
    QVERIFY(f != nullptr);
    char bytes[16];
    const size_t n = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
    QCOMPARE(QByteArray(bytes, int(n)), QByteArray("\xE6\xB1\x89\xE5\xAD\x97"));
    dialog->close();
    // QTemporaryDir cannot remove names that are not UTF-8.
    QCOMPARE(unlink(gbName.constData()), 0);
    QCOMPARE(unlink((gbName + ".bak").constData()), 0);
  }

  // Only local files open the dialog; any other drop is left to the window as before.
  void dropOfOtherThingsOpensNothing_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.com/a.txt")};
    QTest::newRow("file on another host") << QList<QUrl>{QUrl("file://otherhost/etc/passwd")};
    QTest::newRow("a local file with a web address")
        << QList<QUrl>{QUrl::fromLocalFile("/etc/hostname"), QUrl("https://example.com/")};
  }
  void dropOfOtherThingsOpensNothing() {
    QFETCH(QList<QUrl>, urls);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QMimeData data;
    data.setUrls(urls);
    dragAndDrop(&form, &data);
    QVERIFY(form.findChild<FilesDialog*>() == nullptr);
  }

  void textDraggedIntoAPaneStaysText() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    form.Memo1->clear();
    QMimeData data;
    data.setText(QStringLiteral("拖入的文字"));
    dragAndDrop(form.Memo1->viewport(), &data);
    QVERIFY(form.findChild<FilesDialog*>() == nullptr);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("拖入的文字"));
  }

  // Tab reaches every control that can take the focus (of a group of option buttons, the one
  // chosen, as everywhere), and each caption's Alt key reaches its control.
  void usableFromTheKeyboard() {
    FilesDialog dialog;
    dialog.addPaths({dir_ + "/in/a.txt"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(idle(&dialog));
    chooseConversion(&dialog, QStringLiteral("转为 UTF-8"));  // enables the encoding list
    QVERIFY(idle(&dialog));
    QSet<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
      reached.insert(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      auto* option = qobject_cast<QRadioButton*>(w);
      if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisible() ||
          (option && !option->isChecked()) || w->focusProxy()) {
        continue;
      }
      QVERIFY2(reached.contains(w),
               qPrintable(w->metaObject()->className() + QString(' ') + w->objectName() + ' ' +
                          w->property("text").toString()));
    }

    struct Key {
      Qt::Key key;
      QWidget* control;
    };
    for (const Key& k : {Key{Qt::Key_F, dialog.files()}, Key{Qt::Key_M, dialog.conversions()},
                         Key{Qt::Key_E, dialog.sources()}, Key{Qt::Key_2, dialog.after()},
                         Key{Qt::Key_O, dialog.intoFolder()}}) {
      QTest::keyClick(QApplication::focusWidget(), k.key, Qt::AltModifier);
      QCOMPARE(QApplication::focusWidget(), k.control);
    }
    QTRY_VERIFY(dialog.intoFolder()->isChecked());  // the key clicks it, after a short flash
    QVERIFY(dialog.folder()->isEnabled());
  }

  void listsSizesAndEncodings() {
    FilesDialog dialog;
    dialog.addPaths({dir_ + "/in/sub/b.txt", dir_ + "/in/a.txt"});
    QVERIFY(idle(&dialog));
    const Row b = rowNamed(&dialog, dir_ + "/in/sub/b.txt");
    QVERIFY(b.i >= 0);
    QVERIFY2(b.text(FilesDialog::SizeColumn).startsWith(u'5'),
             qPrintable(b.text(FilesDialog::SizeColumn)));
    QCOMPARE(b.i, 0);  // in the order given
    // The encoding read follows the conversion: the chosen one for the two "转为" rows.
    chooseConversion(&dialog, QStringLiteral("BIG5 转 GB2312"));
    QCOMPARE(b.text(FilesDialog::EncodingColumn), QStringLiteral("Big5"));
    QVERIFY(!dialog.sources()->isEnabled());
    QCOMPARE(dialog.sources()->currentText(), QStringLiteral("Big5"));
    // The script changes in any encoding that holds both scripts, and in GB.
    chooseConversion(&dialog, QStringLiteral("繁体 => 简体"));
    QVERIFY(dialog.sources()->isEnabled());
    QStringList offered;
    for (int i = 0; i < dialog.sources()->count(); ++i) offered << dialog.sources()->itemText(i);
    QCOMPARE(offered, (QStringList{"自动检测", "GBK", "GB18030", "UTF-16", "UTF-8"}));
    chooseConversion(&dialog, QStringLiteral("转为 UTF-8"));
    QVERIFY(dialog.sources()->isEnabled());
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("GB18030")));
    QCOMPARE(b.text(FilesDialog::EncodingColumn), QStringLiteral("GB18030"));
    QVERIFY(idle(&dialog));
  }

  // With "自动检测" each file is read in the encoding the detector finds, as --from auto does: the
  // list shows it with the script, files already in the target are left alone, files it cannot
  // tell are skipped.
  void detectsEachFilesEncoding() {
    const QString text = QStringLiteral(
        "这是一个用来检测编码的句子，里面有足够多的汉字。今天天气很好，我们一起去公园散步吧。\n");
    const QString traditional = QStringLiteral(
        "這是一個用來檢測編碼的句子，裡面有足夠多的漢字。今天天氣很好，我們一起去公園散步吧。\n");
    auto encoded = [](const QString& t, unsigned codePage) {
      hanverto::files::ConversionRequest r;
      r.command = hanverto::Command::Transcode;
      r.from = hanverto::kCodePageUtf8;
      r.to = codePage;
      return QByteArray::fromStdString(hanverto::files::convertWhole(r, t.toUtf8().toStdString()));
    };
    QVERIFY(QDir(dir_ + "/in").removeRecursively());
    QVERIFY(QDir().mkpath(dir_ + "/in"));
    QVERIFY(writeBytes(dir_ + "/in/gb.txt", encoded(text, 936)));
    QVERIFY(writeBytes(dir_ + "/in/big5.txt", encoded(traditional, 950)));
    QVERIFY(writeBytes(dir_ + "/in/utf8.txt", text.toUtf8()));
    QVERIFY(writeBytes(dir_ + "/in/zero.bin", QByteArray("\x01\x00\x02\x00"
                                                         "abc",
                                                         7)));
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("转为 UTF-8"));
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("自动检测")));
    dialog.addPaths({dir_ + "/in"});
    QVERIFY(idle(&dialog));
    auto detected = [&](const char* name) {
      return rowNamed(&dialog, dir_ + "/in/" + name).text(FilesDialog::DetectedColumn);
    };
    QCOMPARE(detected("gb.txt"), QStringLiteral("GBK 简体"));
    QCOMPARE(detected("big5.txt"), QStringLiteral("Big5 繁体"));
    QCOMPARE(detected("utf8.txt"), QStringLiteral("UTF-8 简体"));
    QCOMPARE(detected("zero.bin"), QStringLiteral("二进制"));
    select(&dialog, rowNamed(&dialog, dir_ + "/in/big5.txt"));
    QCOMPARE(dialog.before()->toPlainText(), traditional);
    QCOMPARE(dialog.after()->toPlainText(), traditional);
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/gb.txt"), text.toUtf8());
    QCOMPARE(readBytes(dir_ + "/in/big5.txt"), traditional.toUtf8());
    QCOMPARE(readBytes(dir_ + "/in/utf8.txt"), text.toUtf8());
    QVERIFY(!QFile::exists(dir_ + "/in/utf8.txt.bak"));  // already UTF-8: left alone
    QCOMPARE(readBytes(dir_ + "/in/gb.txt.bak"), encoded(text, 936));
    QCOMPARE(readBytes(dir_ + "/in/zero.bin"), QByteArray("\x01\x00\x02\x00"
                                                          "abc",
                                                          7));
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/utf8.txt").text(FilesDialog::ResultColumn),
             QStringLiteral("已是目标编码"));
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/zero.bin").text(FilesDialog::ResultColumn),
             QStringLiteral("跳过：二进制文件"));

    // The script changes in each file's own encoding: UTF-8 stays UTF-8, Big5 cannot hold both
    // scripts and is skipped, for that reason.
    QVERIFY(writeBytes(dir_ + "/in/big5.txt", encoded(traditional, 950)));
    chooseConversion(&dialog, QStringLiteral("简体 => 繁体"));
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("自动检测")));
    QVERIFY(idle(&dialog));
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/utf8.txt"), traditional.toUtf8());
    QCOMPARE(readBytes(dir_ + "/in/big5.txt"), encoded(traditional, 950));
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/big5.txt").text(FilesDialog::ResultColumn),
             QStringLiteral("跳过：实为 Big5 编码，不是此转换读取的编码"));
  }

  void previewsTheFirstLines_data() {
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("GB to UTF-8") << "GB2312 转 UTF8"
                                 << "" << kGbZhongWen + "\r\n"
                                 << "中文\r\n"
                                 << "中文\r\n";
    QTest::newRow("Simplified to Traditional") << "简体 => 繁体"
                                               << "" << kGbHanZi + "\n"
                                               << "汉字\n"
                                               << "漢字\n";
    QTest::newRow("Simplified to Traditional on UTF-8")
        << "简体 => 繁体"
        << "UTF-8" << QByteArray("\xE6\xB1\x89\xE5\xAD\x97\n") << "汉字\n"
        << "漢字\n";
    QTest::newRow("Big5 to UTF-8, chosen") << "转为 UTF-8"
                                           << "Big5" << kBig5ZhongWen + "\n"
                                           << "中文\n"
                                           << "中文\n";
    QTest::newRow("UTF-8 to GB, a character GB lacks")
        << "UTF8 转 GB2312"
        << "" << kUtf8ZhongWen + kUtf8Emoji << "中文😀"
        << "中文?";
    QByteArray lines;
    QString first20;
    for (int i = 1; i <= 30; ++i) {
      lines += QByteArray::number(i) + kGbZhongWen + "\n";
      if (i <= 20) first20 += QString::number(i) + "中文\n";
    }
    QTest::newRow("first 20 lines") << "GB2312 转 UTF8"
                                    << "" << lines << first20 << first20;
    // A start longer than the preview reads, cut inside a character: only whole lines are
    // converted, so the strict UTF-8 reading does not fail on the cut character.
    QByteArray longLine = kUtf8ZhongWen + "\n" + QByteArray(16 * 1024 - 5, 'x') + kUtf8ZhongWen;
    QTest::newRow("start cut inside a character") << "UTF8 转 GB2312"
                                                  << "" << longLine << "中文\n"
                                                  << "中文\n";
  }
  void previewsTheFirstLines() {
    QFETCH(QString, conversion);
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QVERIFY(writeBytes(dir_ + "/in/a.txt", bytes));
    FilesDialog dialog;
    chooseConversion(&dialog, conversion);
    if (!source.isEmpty()) {
      QVERIFY(dialog.sources()->findText(source) >= 0);
      dialog.sources()->setCurrentIndex(dialog.sources()->findText(source));
    }
    dialog.addPaths({dir_ + "/in/a.txt"});
    QVERIFY(idle(&dialog));
    QCOMPARE(dialog.previewProblem()->text(), QString());
    QCOMPARE(dialog.before()->toPlainText(), QString(before).replace("\r\n", "\n"));
    QCOMPARE(dialog.after()->toPlainText(), QString(after).replace("\r\n", "\n"));
  }

  // Regional wording where the script changes in an encoding that holds both scripts; not on
  // GB, whose path has none, nor with a detected encoding, which may turn out GB.
  void changesTheWordingOnUnicodeText_data() {
    QTest::addColumn<QString>("wording");
    QTest::addColumn<QString>("after");
    QTest::newRow("Taiwan forms") << "台湾字形，不换用词"
                                  << "軟件和鼠標，頭髮\n";
    QTest::newRow("Taiwan words") << "台湾字形和用词"
                                  << "軟體和滑鼠，頭髮\n";
    QTest::newRow("Hong Kong words") << "香港字形和用词"
                                     << "軟件和滑鼠，頭髮\n";
  }
  void changesTheWordingOnUnicodeText() {
    QFETCH(QString, wording);
    QFETCH(QString, after);
    QVERIFY(writeBytes(dir_ + "/in/a.txt", QStringLiteral("软件和鼠标，头发\n").toUtf8()));
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("简体 => 繁体"));
    for (const char* encoding : {"GBK", "自动检测"}) {
      dialog.sources()->setCurrentIndex(dialog.sources()->findText(QString::fromUtf8(encoding)));
      QVERIFY2(!dialog.wordings()->isEnabled(), encoding);
    }
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("UTF-8")));
    QVERIFY(dialog.wordings()->isEnabled());
    dialog.wordings()->setCurrentIndex(dialog.wordings()->findText(wording));
    dialog.addPaths({dir_ + "/in/a.txt"});
    QVERIFY(idle(&dialog));
    QCOMPARE(dialog.after()->toPlainText(), after);
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), after.toUtf8());
  }

  void previewOfAFileSwappedForAPipeDoesNotHang() {
    FilesDialog dialog;
    dialog.addPaths({dir_ + "/in/sub/b.txt", dir_ + "/in/a.txt"});
    QVERIFY(idle(&dialog));
    QVERIFY(QFile::remove(dir_ + "/in/a.txt"));
    QVERIFY(mkfifo(QFile::encodeName(dir_ + "/in/a.txt").constData(), 0600) == 0);
    select(&dialog, rowNamed(&dialog, dir_ + "/in/a.txt"));
    QVERIFY(dialog.previewProblem()->text().contains(QStringLiteral("不是普通文件")));
    QCOMPARE(dialog.after()->toPlainText(), QString());
  }

  void showsTheCharactersThatWouldBeLost() {
    QVERIFY(writeBytes(dir_ + "/in/a.txt", kUtf8ZhongWen + kUtf8Emoji + kUtf8Emoji + "\n"));
    QVERIFY(writeBytes(dir_ + "/in/sub/b.txt", kUtf8ZhongWen + "\n"));
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("UTF8 转 GB2312"));
    dialog.addPaths({dir_ + "/in/a.txt", dir_ + "/in/sub/b.txt"});
    QVERIFY(idle(&dialog));
    const Row a = rowNamed(&dialog, dir_ + "/in/a.txt");
    const Row b = rowNamed(&dialog, dir_ + "/in/sub/b.txt");
    QCOMPARE(a.text(FilesDialog::LostColumn), QStringLiteral("2"));
    QVERIFY(!a.toolTip(FilesDialog::LostColumn).isEmpty());
    QCOMPARE(b.text(FilesDialog::LostColumn), QStringLiteral("0"));
    QVERIFY(dialog.summary()->text().contains(QStringLiteral("将丢失 2 个字符")));
    // The check wrote nothing.
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), kUtf8ZhongWen + kUtf8Emoji + kUtf8Emoji + "\n");
    QVERIFY(!QFile::exists(dir_ + "/in/a.txt.bak"));
    // Another conversion checks again.
    chooseConversion(&dialog, QStringLiteral("转为 GB18030"));
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("UTF-8")));
    QVERIFY(idle(&dialog));
    QCOMPARE(a.text(FilesDialog::LostColumn), QStringLiteral("0"));
  }

  // A file the conversion fails on says why in the list and is left as it was; the others are
  // converted.
  void aFailingFileSaysWhyAndStaysAsItWas() {
    QVERIFY(writeBytes(dir_ + "/in/a.txt", "ok \xC3\x41\n"));  // not UTF-8
    QVERIFY(writeBytes(dir_ + "/in/sub/b.txt", kUtf8ZhongWen));
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("UTF8 转 GB2312"));
    dialog.addPaths({dir_ + "/in/a.txt", dir_ + "/in/sub/b.txt"});
    QVERIFY(idle(&dialog));
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    const QString result = rowNamed(&dialog, dir_ + "/in/a.txt").text(FilesDialog::ResultColumn);
    QVERIFY2(result.startsWith(QStringLiteral("失败：")) && result.contains(QLatin1String("UTF-8")),
             qPrintable(result));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), QByteArray("ok \xC3\x41\n"));
    QVERIFY(!QFile::exists(dir_ + "/in/a.txt.bak"));
    QCOMPARE(readBytes(dir_ + "/in/sub/b.txt"), kGbZhongWen);
    QVERIFY2(dialog.summary()->text().contains(QStringLiteral("1 个失败")),
             qPrintable(dialog.summary()->text()));
  }

  void convertsInPlaceKeepingABackup() {
    FilesDialog dialog;
    dialog.addPaths({dir_ + "/in"});
    QVERIFY(idle(&dialog));
    QVERIFY(dialog.inPlace()->isChecked());
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), kUtf8ZhongWen + "\r\n");
    QCOMPARE(readBytes(dir_ + "/in/a.txt.bak"), kGbZhongWen + "\r\n");
    QCOMPARE(readBytes(dir_ + "/in/sub/b.txt"), QByteArray("\xE6\xB1\x89\xE5\xAD\x97\n"));
    QCOMPARE(readBytes(dir_ + "/in/sub/b.txt.bak"), kGbHanZi + "\n");
    // The link was not followed: it is still a link to a.txt.
    QCOMPARE(QFile::symLinkTarget(dir_ + "/in/link.txt"), dir_ + "/in/a.txt");
    // The list shows the file as it is now, and its backup.
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/a.txt").text(FilesDialog::ResultColumn),
             QStringLiteral("已转换，备份为 a.txt.bak"));
    QVERIFY2(dialog.summary()->text().startsWith(QStringLiteral("已转换 2 个文件")),
             qPrintable(dialog.summary()->text()));
    QCOMPARE(dialog.progress()->value(), dialog.progress()->maximum());

    // Again, Simplified to Traditional on the UTF-8 text now there is not the GB command: back
    // to GB first. The earlier backup stays as it was.
    chooseConversion(&dialog, QStringLiteral("UTF8 转 GB2312"));
    QVERIFY(idle(&dialog));
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), kGbZhongWen + "\r\n");
    QCOMPARE(readBytes(dir_ + "/in/a.txt.bak"), kGbZhongWen + "\r\n");
    QCOMPARE(readBytes(dir_ + "/in/a.txt.bak.1"), kUtf8ZhongWen + "\r\n");
    // Earlier backups are not listed, so they are not converted as files.
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/a.txt.bak").i, -1);
  }

  void convertsIntoAFolder() {
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("简体 => 繁体"));
    dialog.addPaths({dir_ + "/in"});
    QVERIFY(idle(&dialog));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.intoFolder()->setChecked(true);
    QVERIFY(dialog.folder()->isEnabled());
    // Without a folder, or with one relative to wherever the program started, nothing runs.
    for (const QString& folder : {QString(), QStringLiteral("out"), QStringLiteral("~/out")}) {
      dialog.folder()->setText(folder);
      QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
      QVERIFY(!dialog.busy());
      QVERIFY(!QFile::exists("out") && !QFile::exists("~"));
      QCOMPARE(QApplication::focusWidget(), dialog.folder());
    }
    QVERIFY(!QFile::exists(dir_ + "/out"));
    dialog.folder()->setText(dir_ + "/out");
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/out/in/sub/b.txt"), kGbHanZiTraditional + "\n");
    QCOMPARE(readBytes(dir_ + "/out/in/a.txt"), kGbZhongWen + "\r\n");
    // The inputs are as they were, with no backups.
    QCOMPARE(readBytes(dir_ + "/in/sub/b.txt"), kGbHanZi + "\n");
    QVERIFY(!QFile::exists(dir_ + "/in/sub/b.txt.bak"));
    QVERIFY(!QFile::exists(dir_ + "/out/in/link.txt"));
  }

  void cancelLeavesTheFileBeingConvertedAsItWas() {
    QVERIFY(writeBytes(dir_ + "/in/c.txt", kGbHanZi + "\n"));
    FilesDialog dialog;
    dialog.addPaths({dir_ + "/in/a.txt", dir_ + "/in/sub/b.txt", dir_ + "/in/c.txt"});
    QVERIFY(idle(&dialog));
    // The run is held as b.txt starts, until Cancel has been clicked.
    QSemaphore reached, resume;
    const std::string held = QFile::encodeName(dir_ + "/in/sub/b.txt").toStdString();
    std::atomic<bool> startedAfter{false};
    dialog.runner()->setFileStartedOnWorker([&](const hanverto::files::PlannedFile& file) {
      if (dialog.runner()->cancelRequested()) startedAfter = true;
      if (file.path != held) return;
      reached.release();
      resume.acquire();
    });
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(reached.tryAcquire(1, 20000));
    QVERIFY(dialog.cancelButton()->isEnabled());
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    resume.release();
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), kUtf8ZhongWen + "\r\n");  // done before Cancel
    QCOMPARE(readBytes(dir_ + "/in/sub/b.txt"), kGbHanZi + "\n");
    QCOMPARE(readBytes(dir_ + "/in/c.txt"), kGbHanZi + "\n");
    QVERIFY(!startedAfter);  // the file after it was not even opened
    QVERIFY(!QFile::exists(dir_ + "/in/sub/b.txt.bak"));
    QVERIFY(!QFile::exists(dir_ + "/in/c.txt.bak"));
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/sub/b.txt").text(FilesDialog::ResultColumn),
             QStringLiteral("已取消，未改动"));
    QVERIFY(dialog.summary()->text().startsWith(QStringLiteral("已取消")));
    QVERIFY(!dialog.cancelButton()->isEnabled());
    QVERIFY(dialog.convertButton()->isEnabled());
  }

  // Convert clicked while the check of losses runs waits for it; Cancel then drops both, and the
  // dialog is ready to convert again.
  void cancelWhileAConversionWaitsDropsIt() {
    FilesDialog dialog;
    QSemaphore reached, resume;
    std::atomic<bool> held{false};
    dialog.runner()->setFileStartedOnWorker([&](const hanverto::files::PlannedFile&) {
      if (held.exchange(true)) return;  // only the check is held
      reached.release();
      resume.acquire();
    });
    dialog.addPaths({dir_ + "/in/a.txt"});  // starts the check
    QVERIFY(reached.tryAcquire(1, 20000));
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(!dialog.convertButton()->isEnabled());
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    resume.release();
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), kGbZhongWen + "\r\n");
    QVERIFY(dialog.convertButton()->isEnabled());
    QVERIFY(dialog.conversions()->isEnabled());
    QVERIFY(!dialog.cancelButton()->isEnabled());
    QVERIFY(dialog.summary()->text().startsWith(QStringLiteral("已取消")));
  }

  // After a run the preview shows the file read from (the backup, in its old encoding) and the
  // file written (in its new one), and the list shows the file as it is now.
  void afterARunThePreviewAndListShowTheNewFile() {
    const QString text = QStringLiteral("这是一个用来检测编码的句子，里面有足够多的汉字。\n");
    hanverto::files::ConversionRequest toGb;
    toGb.command = hanverto::Command::Transcode;
    toGb.from = hanverto::kCodePageUtf8;
    toGb.to = 936;
    const QByteArray gb =
        QByteArray::fromStdString(hanverto::files::convertWhole(toGb, text.toUtf8().toStdString()));
    QVERIFY(writeBytes(dir_ + "/in/a.txt", gb));
    FilesDialog dialog;
    dialog.addPaths({dir_ + "/in/a.txt"});
    QVERIFY(idle(&dialog));
    const Row a = rowNamed(&dialog, dir_ + "/in/a.txt");
    QVERIFY(a.text(FilesDialog::DetectedColumn).startsWith(QStringLiteral("GBK")));
    const QString sizeBefore = a.text(FilesDialog::SizeColumn);
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), text.toUtf8());
    QCOMPARE(dialog.previewProblem()->text(), QString());
    QCOMPARE(dialog.before()->toPlainText(), text);
    QCOMPARE(dialog.after()->toPlainText(), text);
    QVERIFY2(a.text(FilesDialog::DetectedColumn).startsWith(QStringLiteral("UTF-8")),
             qPrintable(a.text(FilesDialog::DetectedColumn)));
    QVERIFY(a.text(FilesDialog::SizeColumn) != sizeBefore);
    QCOMPARE(a.text(FilesDialog::ResultColumn), QStringLiteral("已转换，备份为 a.txt.bak"));
  }

  // With "自动检测" the encoding column says what each file is read in.
  void detectedEncodingsAreShown_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    const QString text = QStringLiteral("這是一個用來檢測編碼的句子，裡面有足夠多的漢字。今天天氣很好。\n");
    auto encoded = [&](unsigned codePage) {
      hanverto::files::ConversionRequest r;
      r.command = hanverto::Command::Transcode;
      r.from = hanverto::kCodePageUtf8;
      r.to = codePage;
      return QByteArray::fromStdString(hanverto::files::convertWhole(r, text.toUtf8().toStdString()));
    };
    QTest::newRow("GBK") << encoded(936) << "GBK";
    QTest::newRow("Big5") << encoded(950) << "Big5";
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE") + encoded(hanverto::kCodePageUtf16Le)
                              << "UTF-16LE";
    QTest::newRow("UTF-8") << text.toUtf8() << "UTF-8";
  }
  void detectedEncodingsAreShown() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QVERIFY(writeBytes(dir_ + "/in/a.txt", bytes));
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("转为 GB18030"));
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("自动检测")));
    dialog.addPaths({dir_ + "/in/a.txt"});
    QVERIFY(idle(&dialog));
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/a.txt").text(FilesDialog::EncodingColumn), encoding);
  }

  // Why a file is not converted: short, in Chinese, without the path the list shows already.
  void reasonsAreShortAndInChinese_data() {
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::newRow("not UTF-8") << "UTF8 转 GB2312"
                               << "bad.txt"
                               << "失败：不是有效的 UTF-8（第 2 行）";
    QTest::newRow("a chosen link to a file") << "GB2312 转 UTF8"
                                             << "link.txt"
                                             << "将转换";
    QTest::newRow("a chosen link to nothing") << "GB2312 转 UTF8"
                                              << "dangling.txt"
                                              << "失败：文件不存在";
    QTest::newRow("a link in a chosen folder") << "GB2312 转 UTF8"
                                               << "folder/link.txt"
                                               << "跳过：符号链接";
  }
  void reasonsAreShortAndInChinese() {
    QFETCH(QString, conversion);
    QFETCH(QString, name);
    QFETCH(QString, result);
    QVERIFY(writeBytes(dir_ + "/in/bad.txt", "ok\nok \xC3\x41\n"));
    QVERIFY(symlink("nowhere", QFile::encodeName(dir_ + "/in/dangling.txt").constData()) == 0);
    QVERIFY(QDir().mkpath(dir_ + "/in/folder"));
    QVERIFY(symlink("../a.txt", QFile::encodeName(dir_ + "/in/folder/link.txt").constData()) == 0);
    FilesDialog dialog;
    chooseConversion(&dialog, conversion);
    dialog.addPaths({name.startsWith(QLatin1String("folder/")) ? dir_ + "/in/folder"
                                                                : dir_ + "/in/" + name});
    QVERIFY(idle(&dialog));
    const Row row = rowNamed(&dialog, dir_ + "/in/" + name);
    QVERIFY(row.i >= 0);
    QCOMPARE(row.text(FilesDialog::ResultColumn), result);
    // A link chosen itself is looked at where it leads, as the conversion reaches it.
    if (name == "link.txt") QCOMPARE(row.text(FilesDialog::DetectedColumn), QStringLiteral("GBK 简体"));
    if (result.startsWith(QStringLiteral("失败"))) {
      QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
      QVERIFY(idle(&dialog));
      QCOMPARE(row.text(FilesDialog::ResultColumn), result);
    }
  }

  // At the default size the names and the results are shown whole, without a scroll bar.
  void namesAndResultsFitAtTheDefaultSize() {
    QVERIFY(writeBytes(dir_ + "/in/bad.txt", "ok \xC3\x41\n"));
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("UTF8 转 GB2312"));
    dialog.addPaths({dir_ + "/in"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(idle(&dialog));
    QTest::mouseClick(dialog.convertButton(), Qt::LeftButton);
    QVERIFY(idle(&dialog));
    QTreeView* view = dialog.files();
    QCoreApplication::processEvents();
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    const QFontMetrics metrics = view->fontMetrics();
    for (int i = 0; i < dialog.list()->rowCount(); ++i) {
      for (int column : {int(FilesDialog::FileColumn), int(FilesDialog::ResultColumn)}) {
        const QString text = dialog.list()->text(i, column);
        QVERIFY2(metrics.horizontalAdvance(text) + 8 <= view->header()->sectionSize(column),
                 qPrintable(text));
      }
    }
    QCOMPARE(rowNamed(&dialog, dir_ + "/in/bad.txt").text(FilesDialog::ResultColumn),
             QStringLiteral("失败：不是有效的 UTF-8（第 1 行）"));
    // Nothing is measured over the rows: no column sizes itself to its contents.
    QVERIFY(view->uniformRowHeights());
    for (int c = 0; c < dialog.list()->columnCount(); ++c)
      QVERIFY(view->header()->sectionResizeMode(c) != QHeaderView::ResizeToContents);
  }

  // The encoding box grows to its longest item when the conversion offers more.
  void theEncodingBoxFitsItsLongestItem() {
    FilesDialog dialog;
    chooseConversion(&dialog, QStringLiteral("GB2312 转 UTF8"));  // GBK alone
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    chooseConversion(&dialog, QStringLiteral("转为 UTF-8"));
    dialog.sources()->setCurrentIndex(dialog.sources()->findText(QStringLiteral("自动检测")));
    QTRY_VERIFY(dialog.sources()->width() >= dialog.sources()->sizeHint().width());
    QVERIFY(dialog.sources()->sizeHint().width() >
            dialog.sources()->fontMetrics().horizontalAdvance(QStringLiteral("自动检测")) + 8);
  }

  // Names that are not UTF-8 are written as the command line writes them, so two never look
  // alike.
  void namesNotUtf8AreShownWithEscapes() {
    const QByteArray folder = QFile::encodeName(dir_) + "/in/";
    for (const QByteArray& name : {kGbZhongWen, kGbHanZi}) {
      FILE* f = fopen((folder + name + ".txt").constData(), "wb");
      QVERIFY(f != nullptr);
      fclose(f);
    }
    FilesDialog dialog;
    dialog.addPaths(QByteArrayList{folder + kGbZhongWen + ".txt", folder + kGbHanZi + ".txt"});
    QVERIFY(idle(&dialog));
    QCOMPARE(dialog.list()->text(0, FilesDialog::FileColumn), QStringLiteral("\\xD6\\xD0\\xCE\\xC4.txt"));
    QCOMPARE(dialog.list()->text(1, FilesDialog::FileColumn), QStringLiteral("\\xBA\\xBA\\xD7\\xD6.txt"));
    for (const QByteArray& name : {kGbZhongWen, kGbHanZi})
      QCOMPARE(unlink((folder + name + ".txt").constData()), 0);
  }

  void closingDuringARunLeavesTheFileAsItWas() {
    FilesDialog* dialog = new FilesDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->addPaths({dir_ + "/in/a.txt"});
    QVERIFY(idle(dialog));
    QSemaphore reached, resume;
    dialog->runner()->setFileStartedOnWorker([&](const hanverto::files::PlannedFile&) {
      reached.release();
      resume.acquire();
    });
    QTest::mouseClick(dialog->convertButton(), Qt::LeftButton);
    QVERIFY(reached.tryAcquire(1, 20000));
    QTest::keyClick(dialog, Qt::Key_Escape);  // asks the run to stop; the dialog goes
    resume.release();
    QTRY_VERIFY_WITH_TIMEOUT(dialog == nullptr || !dialog->isVisible(), 20000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // joins the run
    QCOMPARE(readBytes(dir_ + "/in/a.txt"), kGbZhongWen + "\r\n");
    QVERIFY(!QFile::exists(dir_ + "/in/a.txt.bak"));
  }
};

QTEST_MAIN(FilesDialogTest)
#include "test_files_dialog.moc"
