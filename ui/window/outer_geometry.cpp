/*
 * Sizes the window as if frameless, then corrects it once, when an event finds the frame and
 * client rectangles differing. Later moves and resizes are left alone.
 */
#include "ui/window/outer_geometry.h"

#include <QEvent>
#include <QWidget>

namespace hanverto {

OuterGeometry::OuterGeometry(QWidget* window, QRect outer)
    : QObject(window), window_(window), outer_(outer) {
  window_->move(outer_.topLeft());
  window_->resize(outer_.size());
  window_->installEventFilter(this);
}

bool OuterGeometry::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate: {
      if (!window_->isVisible()) break;
      const QRect frame = window_->frameGeometry();
      const QRect client = window_->geometry();
      if (frame == client) break;  // no frame (yet)
      // Removed first, since the resize and move below raise events of their own.
      window_->removeEventFilter(this);
      // A frame adding 8 x 27 turns an outer 696 x 530 into a 688 x 503 client area.
      const QSize frameExtra = frame.size() - client.size();
      window_->resize(outer_.size() - frameExtra);
      window_->move(outer_.topLeft());
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hanverto
