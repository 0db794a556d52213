// The window's geometry, fonts, colours and captions: at start, as designed, and after resizes.

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QSet>
#include <QStatusBar>
#include <QTextLayout>

#include "window_test_support.h"

using hanverto::TForm1;

class WindowLayoutTest : public QObject {
  Q_OBJECT

 private:
  // Checks the docking rules for the window's current size, once Timer1 has set Memo2's height.
  static void verifyDocking(TForm1& form) {
    const int width = form.width(), height = form.height();
    QCOMPARE(form.Panel3->geometry(), QRect(0, 0, width, 76));
    QCOMPARE(form.StatusBar1->geometry(), QRect(0, height - 19, width, 19));
    QCOMPARE(form.Panel1->geometry(), QRect(0, 76, 126, height - 76 - 19));
    QCOMPARE(form.Panel2->geometry(), QRect(126, 76, width - 126, height - 76 - 19));
    const int panelHeight = form.Panel2->height();
    QTRY_COMPARE_WITH_TIMEOUT(form.Memo2->height(), panelHeight / 2, 5000);
    const int inner = form.Panel2->width() - 18;
    const int memo2Top = panelHeight - 9 - panelHeight / 2;
    QCOMPARE(form.Memo2->geometry(), QRect(9, memo2Top, inner, panelHeight / 2));
    QCOMPARE(form.Panel4->geometry(), QRect(9, memo2Top - 7, inner, 7));
    // What is left for Memo1 may be nothing at all in a very small window.
    QCOMPARE(form.Memo1->geometry(), QRect(9, 9, inner, std::max(memo2Top - 7 - 9, 0)));
    auto* third = form.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel3"));
    QCOMPARE(third->geometry(), QRect(267, 0, std::max(width - 267, 0), 19));
  }

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void opensWhereDesigned() {
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Hanverto"));
    // The offscreen platform frames its windows, so this also checks that the frame is
    // taken out of the client area rather than added to the outer size.
    QVERIFY(form.frameGeometry() != form.geometry());
    QCOMPARE(form.frameGeometry(), QRect(226, 138, 696, 530));
  }

  void designedLayout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // relative to the parent, at the designed client size
    const QList<std::pair<const char*, QRect>> rows = {
        {"Panel3", {0, 0, 688, 76}},         {"Panel1", {0, 76, 126, 408}},
        {"Button9", {6, 8, 120, 25}},        {"Button2", {6, 40, 120, 25}},
        {"Button3", {6, 82, 120, 25}},       {"Button4", {6, 114, 120, 25}},
        {"Button5", {6, 156, 120, 25}},      {"Button6", {6, 188, 120, 25}},
        {"Button1", {6, 233, 120, 25}},      {"Panel2", {126, 76, 562, 408}},
        {"Memo1", {9, 9, 544, 209}},         {"Panel4", {9, 218, 544, 7}},
        {"Memo2", {9, 225, 544, 174}},       {"StatusBar1", {0, 484, 688, 19}},
        {"StatusPanel1", {0, 0, 168, 19}},   {"StatusPanel2", {168, 0, 99, 19}},
        {"StatusPanel3", {267, 0, 421, 19}},
    };
    for (const auto& [name, geometry] : rows) QTest::newRow(name) << name << geometry;
  }

  void designedLayout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TForm1 form;
    form.show();
    form.resize(688, 503);  // the designed client area; no event is processed, so no tick yet
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
  }

  void labelsSitAtTheirPlaces() {
    TForm1 form;
    QCOMPARE(form.Label2->parentWidget(), form.Panel3);
    QCOMPARE(form.Label2->pos(), QPoint(16, 11));
    QCOMPARE(form.Label1->pos(), QPoint(317, 48));
    // Sized to their captions and kept inside the banner.
    for (QLabel* label : {form.Label1, form.Label2}) {
      QCOMPARE(label->size(), label->sizeHint());
      QVERIFY(form.Panel3->rect().contains(label->geometry()));
    }
  }

  void timerHalvesTheOutputPane() {
    TForm1 form;
    form.show();
    form.resize(688, 503);
    QCOMPARE(form.Memo2->height(), 174);
    // At the next tick (the wait allows for a busy machine): Memo2 = 408 / 2, Panel4 right
    // above it, Memo1 takes the rest.
    QTRY_COMPARE_WITH_TIMEOUT(form.Memo2->geometry(), QRect(9, 195, 544, 204), 5000);
    QCOMPARE(form.Panel4->geometry(), QRect(9, 188, 544, 7));
    QCOMPARE(form.Memo1->geometry(), QRect(9, 9, 544, 179));
  }

  void keepsDockingWhenResized_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("taller and wider") << QSize(1000, 800);
    QTest::newRow("odd panel height") << QSize(700, 504);
    QTest::newRow("smaller") << QSize(400, 300);
    QTest::newRow("too small for the panes") << QSize(150, 110);
  }

  void keepsDockingWhenResized() {
    QFETCH(QSize, size);
    TForm1 form;
    QVERIFY(hanverto::test_support::showActive(form));
    verifyDocking(form);
    QVERIFY(!QTest::currentTestFailed());
    form.resize(size);
    verifyDocking(form);
    QVERIFY(!QTest::currentTestFailed());
    form.resize(688, 503);
    verifyDocking(form);
  }

  void fontsAndColours() {
    TForm1 form;
    QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(form.font().pixelSize(), 12);
    QCOMPARE(QFontMetrics(form.font()).height(), 14);  // the line height the layout is made for
    for (QWidget* w : {static_cast<QWidget*>(form.Memo1), static_cast<QWidget*>(form.Memo2),
                       static_cast<QWidget*>(form.Button9), static_cast<QWidget*>(form.Button1)})
      QCOMPARE(w->font(), form.font());

    QCOMPARE(QFontInfo(form.Panel3->font()).family(), QStringLiteral("AR PL UMing CN"));
    QVERIFY(form.Panel3->font().bold());
    QCOMPARE(QFontInfo(form.Label1->font()).family(), QStringLiteral("AR PL UMing CN"));
    QVERIFY(!form.Label1->font().bold());
    QCOMPARE(QFontInfo(form.Label2->font()).family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(form.Label2->font().bold());
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x00));
    QVERIFY(form.StatusBar1->font() != form.font());

    QVERIFY(form.Panel3->autoFillBackground());
    QCOMPARE(form.Panel3->palette().color(QPalette::Window), form.palette().color(QPalette::Light));
    QCOMPARE(form.Panel3->frameShadow(), QFrame::Raised);
    QCOMPARE(form.Panel3->lineWidth(), 1);
    QCOMPARE(form.Panel3->alignment(), Qt::AlignCenter);
    for (QFrame* panel : {form.Panel1, form.Panel2, form.Panel4})
      QCOMPARE(panel->frameShape(), QFrame::NoFrame);
  }

  void chineseCharactersUseTheFallbackFont() {
    // Tahoma's stand-in has no Chinese characters; they must come from WenQuanYi Micro Hei
    // and not from whatever else the machine has.
    TForm1 form;
    QTextLayout layout(form.Button5->text(), form.Button5->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // A glyph run's family name may come localised or in another case, so fonts are told apart
    // by their naming tables, which are the same for every use of one font file.
    auto namesOf = [](const char* family) {
      QFont font(QString::fromLatin1(family));
      font.setPixelSize(12);
      return QRawFont::fromFont(font).fontTable("name");
    };
    QSet<QByteArray> used;
    for (const QGlyphRun& run : layout.glyphRuns()) used << run.rawFont().fontTable("name");
    QCOMPARE(used, QSet<QByteArray>({namesOf("DejaVu Sans"), namesOf("WenQuanYi Micro Hei")}));
  }

  void captionsAndTabStops_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Button9") << "Button9" << QStringLiteral("GB2312 转 UTF8");
    QTest::newRow("Button2") << "Button2" << QStringLiteral("UTF8 转 GB2312");
    QTest::newRow("Button3") << "Button3" << QStringLiteral("GB2312 转 BIG5");
    QTest::newRow("Button4") << "Button4" << QStringLiteral("BIG5 转 GB2312");
    QTest::newRow("Button5") << "Button5" << QStringLiteral("简体 => 繁体");
    QTest::newRow("Button6") << "Button6" << QStringLiteral("繁体 => 简体");
    QTest::newRow("Button1") << "Button1" << QStringLiteral("About US");
  }

  void captionsAndTabStops() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TForm1 form;
    auto* button = form.findChild<QPushButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->focusPolicy(), Qt::ClickFocus);  // not a tab stop
    QVERIFY(button->shortcut().isEmpty());            // no accelerator key
  }

  void panesAsDesigned() {
    TForm1 form;
    for (QPlainTextEdit* pane : {form.Memo1, form.Memo2}) {
      QVERIFY(!pane->isReadOnly());
      QVERIFY(pane->tabChangesFocus());
      QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QCOMPARE(pane->maximumBlockCount(), 0);  // no length limit
    }
    QVERIFY(form.StatusBar1->isSizeGripEnabled());
    QCOMPARE(form.Timer1->interval(), 300);
    QVERIFY(form.Timer1->isActive());
  }
};

QTEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
