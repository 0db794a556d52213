#include "ui/panes/byte_markers.h"

#include <QStringView>

namespace hanverto {
namespace {

bool holdsByteMarkers(QStringView text) {
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  const size_t n = static_cast<size_t>(text.size());
  for (size_t i = 0; i < n; ++i) {
    if (isByteMarker(units, i)) return true;
  }
  return false;
}

}  // namespace

QString readableText(QString text) {
  if (!holdsByteMarkers(text)) return text;
  auto* units = reinterpret_cast<char16_t*>(text.data());
  const size_t n = static_cast<size_t>(text.size());
  // From the end, so that each unit is still seen with the one before it as it was.
  for (size_t i = n; i-- > 0;) {
    if (isByteMarker(units, i)) units[i] = 0xFFFD;
  }
  return text;
}

}  // namespace hanverto
