/*
 * Wraps a dialog's exec() to restore the window active before it.
 */
#include "ui/window/modal_box.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace hanverto {

int execReactivating(QDialog& dialog) {
  // Becomes null if that window is destroyed while the dialog runs.
  const QPointer<QWidget> previous = QApplication::activeWindow();
  const int result = dialog.exec();
  if (previous && previous->isVisible()) previous->activateWindow();
  return result;
}

}  // namespace hanverto
