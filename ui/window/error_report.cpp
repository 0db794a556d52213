/*
 * Turns an exception that ends a handler into a modal message box. runReportingErrors catches it,
 * errorMessage picks the text for a std::exception, and showErrorReport displays it.
 */
#include "ui/window/error_report.h"

#include <QMessageBox>
#include <new>

#include "ui/window/modal_box.h"
#include "ui/window/startup.h"

namespace hanverto {

QString withFullStop(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

QString errorMessage(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return QStringLiteral("Out of memory");
  return QString::fromUtf8(error.what());
}

void showErrorReport(QWidget* owner, const QString& message) {
  QMessageBox box(QMessageBox::Critical, applicationTitle(), withFullStop(message), QMessageBox::Ok,
                  owner);
  // Keeps markup characters in a message visible instead of having them read as rich text.
  box.setTextFormat(Qt::PlainText);
  execReactivating(box);
}

void runReportingErrors(QWidget* owner, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    // The box is shown inside the catch block, while the exception object is still alive.
    showErrorReport(owner, errorMessage(error));
  } catch (...) {
    showErrorReport(owner, QStringLiteral("Unknown error"));
  }
}

}  // namespace hanverto
