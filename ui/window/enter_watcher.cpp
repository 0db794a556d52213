#include "ui/window/enter_watcher.h"

#include <QEvent>
#include <QWidget>

namespace hanverto {

EnterWatcher::EnterWatcher(QObject* parent) : QObject(parent) {}

void EnterWatcher::watch(QWidget* control) {
  control->installEventFilter(this);
  // A destroyed control must not stay the active one: a new control could get its address.
  connect(control, &QObject::destroyed, this, [this](QObject* gone) {
    if (active_ == gone) active_ = nullptr;
  });
}

bool EnterWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    auto* control = static_cast<QWidget*>(watched);
    if (control != active_) {
      active_ = control;
      emit entered(control);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hanverto
