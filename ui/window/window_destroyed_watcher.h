#pragma once
// Ends the program when the window system destroys the main window on another client's request
// (X11: XDestroyWindow, as some window managers' "kill" and tools like xdotool do). The toolkit
// takes no notice of that and would keep the program running with no window.

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

namespace hanverto {

class WindowDestroyedWatcher : public QAbstractNativeEventFilter {
 public:
  // Watches the native window `window` (QWidget::winId()).
  explicit WindowDestroyedWatcher(quintptr window) : window_(window) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  quintptr window_;
};

}  // namespace hanverto
