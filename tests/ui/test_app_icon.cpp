// The application icon: a red exclamation mark with a dark outline on a transparent ground, in
// the left half of the square, at 16 x 16 and at the larger desktop sizes.

#include <QApplication>
#include <QTest>

#include "ui/window/app_icon.h"
#include "window_test_support.h"

namespace {

bool transparent(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return true;
  return qAlpha(image.pixel(x, y)) == 0;
}

bool reddish(QColor c) { return c.red() >= 0xC0 && c.green() < 0x40 && c.blue() < 0x40; }
bool dark(QColor c) { return c.lightness() < 0x40; }

}  // namespace

class AppIconTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(hanverto::test_support::prepareTestApplication()); }

  void drawsTheMark_data() {
    QTest::addColumn<int>("scale");
    for (int scale : {1, 2, 3, 4, 8, 16}) QTest::addRow("%d px", 16 * scale) << scale;
  }

  void drawsTheMark() {
    QFETCH(int, scale);
    const QImage image = hanverto::appIconImage(scale);
    const int size = 16 * scale;
    QCOMPARE(image.size(), QSize(size, size));
    int red = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (transparent(image, x, y)) continue;
        QVERIFY2(x < size / 2, "the mark keeps to the left half");
        const QColor colour = image.pixelColor(x, y);
        QCOMPARE(qAlpha(image.pixel(x, y)), 255);
        QVERIFY(reddish(colour) || dark(colour));
        if (reddish(colour)) {
          ++red;
          // The red never touches the ground: it is framed by the outline.
          for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            QVERIFY(!transparent(image, x + dx, y + dy));
        }
      }
    }
    QVERIFY(red >= 10 * scale * scale);
    // An exclamation mark: a bar, a gap, and a dot beneath it in the same columns.
    int rowsWithInk = 0, gaps = 0;
    bool previousHadInk = false;
    for (int y = 0; y < size; ++y) {
      bool ink = false;
      for (int x = 0; x < size; ++x) ink = ink || !transparent(image, x, y);
      if (ink) ++rowsWithInk;
      if (!ink && previousHadInk) ++gaps;
      previousHadInk = ink;
    }
    QCOMPARE(gaps, 1);  // the blank row(s) between bar and dot; the dot reaches the bottom edge
    QVERIFY(rowsWithInk >= 12 * scale);
  }

  void applicationCarriesTheIcon() {
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 32, 48, 256}) QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    QCOMPARE(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
             hanverto::appIconImage(1));
  }
};

QTEST_MAIN(AppIconTest)
#include "test_app_icon.moc"
