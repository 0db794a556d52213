// The panes on a real X server (a private Xvfb), where every selection is also offered as the
// X11 primary selection: the selection is copied when it is asked for (after Ctrl+A on millions
// of characters, copying at once would take seconds), and it is the pane's exact text then;
// Ctrl+C copies at once, so an edit after it does not change what was copied. Skipped when Xvfb
// is not installed.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QtEndian>

#include "private_x_server.h"
#include "ui/panes/pane_edit.h"
#include "window_test_support.h"

namespace {
bool haveXServer = false;
}

class PrimarySelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!haveXServer) QSKIP("Xvfb is not installed");
    QVERIFY(hanverto::test_support::prepareTestApplication());
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
  }

  void selectionAndCopy() {
    hanverto::TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPlainTextEdit* pane = form.Memo1;
    pane->setFocus();
    pane->setPlainText(QStringLiteral("中文 abc\n第二行"));
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
    QVERIFY(selection != nullptr);
    QCOMPARE(selection->text(), QStringLiteral("中文 abc\n第二行"));
    const QByteArray exact = selection->data(QLatin1String(hanverto::kPaneTextMimeType));
    QCOMPARE(exact.size(), 2 * 10);
    QCOMPARE(qFromLittleEndian<char16_t>(exact.constData()), u'中');

    // Ctrl+C copies now: typing over the selection afterwards leaves the copy as it was.
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(pane, QStringLiteral("x"));
    QCOMPARE(pane->toPlainText(), QStringLiteral("x"));
    QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("中文 abc\n第二行"));
  }
};

int main(int argc, char* argv[]) {
  hanverto::test_support::PrivateXServer server;
  haveXServer = !server.display().isEmpty();
  if (haveXServer) {
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  QApplication app(argc, argv);
  PrimarySelectionTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_primary_selection.moc"
