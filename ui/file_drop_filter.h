#pragma once
// Takes drops of local files and folders on the widgets it watches and hands on their paths;
// every other drag (text dragged into a pane, ...) goes on to the widget as before.

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

namespace hanverto {

class FileDropFilter : public QObject {
  Q_OBJECT
 public:
  explicit FileDropFilter(QObject* parent) : QObject(parent) {}
  // Makes `widget` a drop target and takes its drops of files.
  void watch(QWidget* widget);

  // The local paths a drag carries; empty when it carries anything that is not a local file.
  static QStringList localPaths(const QMimeData* data);

 signals:
  void dropped(const QStringList& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace hanverto
