#include "ui/window/window_destroyed_watcher.h"

#include <QCoreApplication>
#include <cstdint>

namespace hanverto {
namespace {

// The X11 protocol's DestroyNotify event, as the toolkit hands X events over (xcb's layout).
constexpr uint8_t kDestroyNotify = 17;
struct DestroyNotifyEvent {
  uint8_t responseType;
  uint8_t pad0;
  uint16_t sequence;
  uint32_t event;
  uint32_t window;
};

}  // namespace

bool WindowDestroyedWatcher::nativeEventFilter(const QByteArray& eventType, void* message,
                                               qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const DestroyNotifyEvent*>(message);
  // The top bit marks an event another client sent.
  if ((event->responseType & 0x7F) == kDestroyNotify && event->window == window_) {
    QCoreApplication::exit(0);  // as when the window is closed
  }
  return false;
}

}  // namespace hanverto
