#pragma once
// Places a top-level window by its outer rectangle, frame included. Qt positions a window by
// its frame but sizes it by its client area, and the frame's size is known only once the
// window system has framed the shown window (at once on some platforms, a moment later under
// an X11 window manager). So the client area is sized for no frame at first and shrunk by the
// frame the first time one is seen; a window without a frame keeps the whole outer size as
// client area.

#include <QObject>
#include <QRect>

class QWidget;

namespace hanverto {

class OuterGeometry : public QObject {
  Q_OBJECT
 public:
  // Gives `window` the outer rectangle `outer` (it is a child of `window` from then on).
  OuterGeometry(QWidget* window, QRect outer);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QRect outer_;
};

}  // namespace hanverto
