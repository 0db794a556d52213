#pragma once
// How files reach the main window: dropped on it (on its panes too), or chosen after Ctrl+O.
// Either opens the files dialog with them. Adds nothing else to the window: no control, no
// change of its layout or focus order.

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

namespace hanverto {

// Makes `chooser` the file chooser Ctrl+O opens: any existing files, captioned and labelled in
// the Windows wording of the window (the rest of its words come from the toolkit's translations).
void setUpFileChooser(QFileDialog& chooser);

class FilesDialog;

class FileOpening : public QObject {
  Q_OBJECT
 public:
  // Watches `window` and the given widgets in it (the panes' viewports, which take drops
  // themselves).
  FileOpening(QWidget* window, const QList<QWidget*>& dropTargets);

  // What Ctrl+O asks for the paths; by default a file chooser. Tests put their own here.
  using Chooser = std::function<QStringList(QWidget* parent)>;
  void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  // Opens the dialog with `paths`, the bytes of their names (nothing when empty), and returns it.
  // While it is open, more paths join its list: there is one dialog, and one run, at a time.
  FilesDialog* openDialog(const QByteArrayList& paths);

 private:
  QWidget* window_;
  Chooser chooser_;
  QPointer<FilesDialog> dialog_;
};

}  // namespace hanverto
