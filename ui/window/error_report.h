#pragma once
// The application's report of an error that ended an event handler: a message box with a stop
// icon and an OK button, captioned with the application title. The program carries on.

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace hanverto {

// The message as the report shows it: a full stop is added when the message is not empty and
// its last character sorts after "." (so "Disk full!" and "Done." are left alone).
QString withFullStop(const QString& message);

// The message of an error: "Out of memory" for std::bad_alloc, else what() read as UTF-8.
QString errorMessage(const std::exception& error);

// Shows the report of `message`, modal to `owner`.
void showErrorReport(QWidget* owner, const QString& message);

// Runs `handler`; an exception that leaves it is reported instead of reaching the event loop
// (Qt does not let exceptions pass through its event dispatch).
void runReportingErrors(QWidget* owner, const std::function<void()>& handler);

}  // namespace hanverto
