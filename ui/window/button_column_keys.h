#pragma once
// Keyboard use of the command-button column, whose buttons take the focus by click only: while
// one of them has the focus, Right and Down move it to the next button, Left and Up to the
// previous one (wrapping around at both ends), and Enter clicks it. Tab and Shift+Tab are left
// to Qt, which moves on to the text panes since the buttons are not in the tab chain.

#include <QList>
#include <QObject>

class QAbstractButton;

namespace hanverto {

class ButtonColumnKeys : public QObject {
  Q_OBJECT
 public:
  // `buttons` in the order the arrow keys walk through them.
  ButtonColumnKeys(QList<QAbstractButton*> buttons, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QAbstractButton*> buttons_;
};

}  // namespace hanverto
