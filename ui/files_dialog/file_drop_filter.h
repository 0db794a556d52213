#pragma once
// Takes drops of local files and folders on the widgets it watches and hands on their paths;
// every other drag (text dragged into a pane, ...) goes on to the widget as before.

#include <QByteArrayList>
#include <QObject>

class QMimeData;
class QWidget;

namespace hanverto {

class FileDropFilter : public QObject {
  Q_OBJECT
 public:
  explicit FileDropFilter(QObject* parent) : QObject(parent) {}
  // Makes `widget` a drop target and takes its drops of files.
  void watch(QWidget* widget);

  // The local paths a drag carries, as the bytes of the names (a name need not be UTF-8: one
  // written on Chinese Windows is often GBK); empty when it carries anything that is not a local
  // file.
  static QByteArrayList localPaths(const QMimeData* data);

 signals:
  void dropped(const QByteArrayList& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace hanverto
