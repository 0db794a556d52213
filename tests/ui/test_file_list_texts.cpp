// What the files dialog's list says of the engine's reasons: short, in Chinese, without the
// path in front; and names written as the command line writes them.

#include <QTest>
#include <cerrno>
#include <cstring>

#include "ui/files_dialog/file_list_texts.h"

// Calls the text functions directly, without a dialog or a conversion run: a table of engine
// messages goes through shortReason row by row, then hand-made paths go through displayedPath and
// listedName.
class FileListTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void reasons_data() {
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QString>("shown");
    const QByteArray path = "/home/u/文件/a.txt";
    // strerror supplies the system's own wording, so the row does not depend on one C library's
    // text.
    QTest::newRow("memory") << path + ": " + std::strerror(ENOMEM) << "内存不足";
    // No path stands in front here, so the reason must be recognised without one.
    QTest::newRow("memory, the run's") << QByteArray("out of memory") << "内存不足";
    QTest::newRow("no such file") << path + ": " + std::strerror(ENOENT) << "文件不存在";
    QTest::newRow("disk full") << path + ": " + std::strerror(ENOSPC) << "磁盘空间不足";
    QTest::newRow("not UTF-8")
        << path + ": not valid UTF-8 at byte 7, line 3: a lead byte without its trail"
        << "不是有效的 UTF-8（第 3 行）";
    // Both halves are translated: the failed step and, after the last colon, its cause.
    QTest::newRow("temporary file")
        << path + ": cannot create a temporary file in the folder /home/u/文件: " +
               std::strerror(EACCES)
        << "无法在所在文件夹中创建临时文件：没有权限";
    QTest::newRow("a link not followed")
        << path + ": refusing to follow the symbolic link a.txt, which belongs to user 7: in a "
                  "sticky folder"
        << "不跟随此符号链接：它在人人可写的文件夹中，且不属于你或文件夹的所有者";
    QTest::newRow("named twice") << path + ": the same file as /home/u/b.txt, converted once"
                                 << "与前面一项是同一文件，只转换一次";
    QTest::newRow("unknown: its own words, without the path")
        << path + ": something new happened" << "something new happened";
  }
  void reasons() {
    QFETCH(QByteArray, reason);
    QFETCH(QString, shown);
    // This path must equal the one in reasons_data, or the prefix would not match.
    QCOMPARE(hanverto::shortReason(reason.toStdString(), "/home/u/文件/a.txt"), shown);
  }

  void namesAsTheCommandLineWritesThem() {
    QCOMPARE(hanverto::displayedPath("/tmp/\xD6\xD0\xCE\xC4.txt"),
             QStringLiteral("/tmp/\\xD6\\xD0\\xCE\\xC4.txt"));
    // Valid UTF-8 stays readable; only the line break becomes a backslash and an n.
    QCOMPARE(hanverto::displayedPath("/tmp/中文\n.txt"), QStringLiteral("/tmp/中文\\n.txt"));
    hanverto::files::PlannedFile found;
    found.path = "/tmp/in/sub/b.txt";
    // The listed name is these parts joined by slashes, without the path's /tmp.
    found.mirror = {"in", "sub", "b.txt"};
    QCOMPARE(hanverto::listedName(found), QStringLiteral("in/sub/b.txt"));
  }
};

QTEST_MAIN(FileListTextsTest)
#include "test_file_list_texts.moc"
