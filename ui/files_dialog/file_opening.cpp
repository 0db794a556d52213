/*
 * Takes files to the files dialog by two routes, a drop on a watched widget and the open shortcut.
 * Both routes end in openDialog with names as bytes, which adds them to the dialog on screen or
 * makes a new one for them.
 */
#include "ui/files_dialog/file_opening.h"

#include <QFile>
#include <QFileDialog>
#include <QShortcut>
#include <QWidget>

#include "ui/files_dialog/file_drop_filter.h"
#include "ui/files_dialog/files_dialog.h"

namespace hanverto {

void setUpFileChooser(QFileDialog& chooser) {
  chooser.setWindowTitle(QStringLiteral("选择要转换的文件"));
  chooser.setFileMode(QFileDialog::ExistingFiles);
  chooser.setNameFilter(QStringLiteral("所有文件 (*)"));
  chooser.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围:"));
  chooser.setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N):"));
  chooser.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
  chooser.setLabelText(QFileDialog::Accept, QStringLiteral("打开(&O)"));
  chooser.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
}

FileOpening::FileOpening(QWidget* window, const QList<QWidget*>& dropTargets)
    : QObject(window), window_(window) {
  setObjectName(QStringLiteral("FileOpening"));
  chooser_ = [](QWidget* parent) {
    QFileDialog chooser(parent);
    setUpFileChooser(chooser);
    // A cancelled chooser gives an empty list, which openDialog answers by opening nothing.
    return chooser.exec() == QDialog::Accepted ? chooser.selectedFiles() : QStringList();
  };
  auto* drops = new FileDropFilter(this);
  drops->watch(window);
  for (QWidget* target : dropTargets) drops->watch(target);
  connect(drops, &FileDropFilter::dropped, this,
          [this](const QByteArrayList& paths) { openDialog(paths); });
  auto* open = new QShortcut(QKeySequence::Open, window);
  open->setContext(Qt::WindowShortcut);
  connect(open, &QShortcut::activated, this, [this] {
    QByteArrayList paths;
    for (const QString& path : chooser_(window_)) paths.append(QFile::encodeName(path));
    openDialog(paths);
  });
}

FilesDialog* FileOpening::openDialog(const QByteArrayList& paths) {
  if (paths.isEmpty()) return nullptr;
  // dialog_ turns null by itself once the closed dialog is deleted. Deletion on close is deferred,
  // so the visibility test covers the moment in between, when paths must go to a new dialog and
  // not to one about to vanish.
  if (dialog_ && dialog_->isVisible()) {
    dialog_->addPaths(paths);
    dialog_->raise();
    dialog_->activateWindow();
    return dialog_;
  }
  auto* dialog = new FilesDialog(window_);
  dialog_ = dialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->addPaths(paths);
  dialog->open();
  return dialog;
}

}  // namespace hanverto
