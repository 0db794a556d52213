// The tables between UTF-16 units and code page 936's 2-byte characters that let the GB mapping
// decide Unicode text (gb_proxy.h).
#include "conversion/script/gb_proxy.h"

#include "conversion/codepage.h"
#include "conversion/encodings.h"

namespace hanverto::script_detail {
namespace {

GbProxy* makeGbProxy() {
  auto* proxy = new GbProxy;
  const CodePage& gb = *CodePage::find(kCodePageGbk);
  for (unsigned u = 0; u < (1u << 16); ++u) proxy->toGb[u] = kNotGb;
  for (unsigned u = 0; u < (1u << 16); ++u) proxy->fromGb[u] = 0;
  for (unsigned u = 0x80; u < (1u << 16); ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const int32_t code = gb.encodeChar(static_cast<char16_t>(u));
    if (code <= 0xFF) continue;  // lacking, or a single byte
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code & 0xFF)};
    // Only a character that decodes back to itself: GB text holding it reads as this unit.
    char16_t back[2];
    const CodecResult d = gb.decode(reinterpret_cast<const char*>(bytes), 2, back, true);
    if (d.written != 1 || d.replaced != 0 || back[0] != u) continue;
    const uint16_t pair = loadGbPair(bytes);
    proxy->toGb[u] = pair;
    proxy->fromGb[pair] = static_cast<char16_t>(u);
  }
  return proxy;
}

}  // namespace

const GbProxy& gbProxy() {
  static const GbProxy* const proxy = makeGbProxy();
  return *proxy;
}

}  // namespace hanverto::script_detail
