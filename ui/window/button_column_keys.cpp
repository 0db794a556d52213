/*
 * Filters the key presses of a fixed list of buttons, turning arrows into focus moves and Enter
 * into a click. Keys handled here return true and go no further; others reach the button as usual.
 */
#include "ui/window/button_column_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace hanverto {

ButtonColumnKeys::ButtonColumnKeys(QList<QAbstractButton*> buttons, QObject* parent)
    : QObject(parent), buttons_(std::move(buttons)) {
  for (QAbstractButton* button : std::as_const(buttons_)) button->installEventFilter(this);
}

bool ButtonColumnKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Keypad arrows and the keypad's Enter carry KeypadModifier, so that one is let through.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;  // Shift+arrow etc. are not ours
  auto* button = static_cast<QAbstractButton*>(watched);
  const qsizetype count = buttons_.size();
  const qsizetype index = buttons_.indexOf(button);
  switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
      buttons_[(index + 1) % count]->setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
      // Adding count keeps the index from going negative: with 7 buttons, 0 becomes (0 + 7 - 1) %
      // 7 = 6.
      buttons_[(index + count - 1) % count]->setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      button->click();
      return true;
    default:
      return false;
  }
}

}  // namespace hanverto
