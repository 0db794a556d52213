// The file chooser Ctrl+O opens speaks Chinese throughout: besides the captions the window gives
// it, the toolkit's own words (its columns, its buttons' tooltips, its menu) come from Qt's
// translations, which start-up loads.

#include <QAction>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include "ui/files_dialog/file_opening.h"
#include "window_test_support.h"

using namespace hanverto;
using namespace hanverto::test_support;

namespace {

// Chinese words: a Han character, and no Latin letter but in a mnemonic such as "(&R)".
bool isChinese(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
  return text.contains(QRegularExpression(QStringLiteral("\\p{Han}"))) &&
         !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

}  // namespace

class FileChooserLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(prepareTestApplication()); }

  void toolkitWordsAreChinese() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFileDialog chooser;
    setUpFileChooser(chooser);
    chooser.setDirectory(dir.path());
    chooser.setViewMode(QFileDialog::Detail);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));

    // Name, Size, Type, Date Modified.
    const auto* view = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY2(view != nullptr, "the chooser is not the toolkit's own");
    const QAbstractItemModel* model = view->model();
    QCOMPARE(model->columnCount(), 4);
    for (int column = 0; column < model->columnCount(); ++column) {
      const QString header = model->headerData(column, Qt::Horizontal).toString();
      QVERIFY2(isChinese(header), qPrintable(QStringLiteral("column header: ") + header));
    }
    for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton",
                             "listModeButton", "detailModeButton"}) {
      const auto* button = chooser.findChild<QToolButton*>(QLatin1String(name));
      QVERIFY2(button != nullptr, name);
      QVERIFY2(isChinese(button->toolTip()), qPrintable(name + (": " + button->toolTip())));
    }
    // The view's context menu.
    for (const char* name : {"qt_rename_action", "qt_delete_action", "qt_show_hidden_action",
                             "qt_new_folder_action"}) {
      const auto* action = chooser.findChild<QAction*>(QLatin1String(name));
      QVERIFY2(action != nullptr, name);
      QVERIFY2(isChinese(action->text()), qPrintable(name + (": " + action->text())));
    }
  }
};

QTEST_MAIN(FileChooserLanguageTest)
#include "test_file_chooser_language.moc"
