#pragma once
// Tells when the focus enters a control from another control of the same window (or reaches
// its first control at start) - not when the window merely gets the focus back, as after
// switching to another program, closing a dialog or a context menu. Qt reports all of these
// as focus-in events; what tells them apart is whether the window's active control changed.

#include <QObject>

class QWidget;

namespace hanverto {

class EnterWatcher : public QObject {
  Q_OBJECT
 public:
  explicit EnterWatcher(QObject* parent = nullptr);

  // Watches a control that can take the focus. Every focusable control of the window must be
  // watched, so that a move of the focus between two others is seen.
  void watch(QWidget* control);

  // The control that had the focus last; nullptr before any has had it.
  QWidget* activeControl() const { return active_; }

 signals:
  // The focus has entered `control`, coming from another control or from none.
  void entered(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* active_ = nullptr;
};

}  // namespace hanverto
