#pragma once
// Docks child widgets against the edges of their parent the way classic form designers do:
// every "top" child takes a strip across the top at its own current height, every "bottom"
// child a strip across the bottom, then "left" and "right" children take columns at their own
// current widths from what is left, and a "client" child fills the rest. Children are resolved
// in that order (top, bottom, left, right, client), each kind in the order it was added.
//
// Unlike a QLayout it imposes no minimum size on the parent, and it re-docks as soon as a docked
// child's own height or width is changed (that is how a child is made taller or wider), so
// resize() on a docked child behaves as it does on a form. Children not added stay where put.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>

class QWidget;

namespace hanverto {

enum class Align { Top, Bottom, Left, Right, Client };

class Aligner : public QObject {
  Q_OBJECT
 public:
  // Docks children of `parent` inside its rectangle shrunk by `border` on every side.
  explicit Aligner(QWidget* parent, int border = 0);

  // Docks `child` (a child of the parent) and re-arranges at once.
  void add(QWidget* child, Align align);

  // Places every docked child from the parent's current size.
  void arrange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Docked {
    QPointer<QWidget> widget;
    Align align;
  };
  QWidget* parent_;
  int border_;
  QList<Docked> docked_;
  bool arranging_ = false;
};

}  // namespace hanverto
