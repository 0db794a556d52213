#include "ui/window/aligner.h"

#include <QEvent>
#include <QRect>
#include <QWidget>
#include <algorithm>

namespace hanverto {

Aligner::Aligner(QWidget* parent, int border) : QObject(parent), parent_(parent), border_(border) {
  parent_->installEventFilter(this);
}

void Aligner::add(QWidget* child, Align align) {
  docked_.append({child, align});
  child->installEventFilter(this);
  arrange();
}

void Aligner::arrange() {
  if (arranging_) return;
  arranging_ = true;
  // The free area shrinks as children take their strips; it may become empty or even inverted
  // when the parent is too small, and then later children get no room (never a negative size).
  int left = border_, top = border_;
  int right = parent_->width() - border_, bottom = parent_->height() - border_;
  auto place = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  };
  for (Align kind : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (const Docked& d : std::as_const(docked_)) {
      QWidget* w = d.widget;
      if (!w || d.align != kind) continue;
      switch (kind) {
        case Align::Top: {
          const int h = w->height();
          place(w, left, top, right - left, h);
          top += h;
          break;
        }
        case Align::Bottom: {
          const int h = w->height();
          bottom -= h;
          place(w, left, bottom, right - left, h);
          break;
        }
        case Align::Left: {
          const int width = w->width();
          place(w, left, top, width, bottom - top);
          left += width;
          break;
        }
        case Align::Right: {
          const int width = w->width();
          right -= width;
          place(w, right, top, width, bottom - top);
          break;
        }
        case Align::Client:
          place(w, left, top, right - left, bottom - top);
          break;
      }
    }
  }
  arranging_ = false;
}

bool Aligner::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the parent, or one of a docked child that this class did not make itself.
  if (event->type() == QEvent::Resize && !arranging_) arrange();
  return QObject::eventFilter(watched, event);
}

}  // namespace hanverto
