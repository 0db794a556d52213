// The tables between UTF-16 units and code page 936's 2-byte characters that let the GB mapping
// decide Unicode text (gb_proxy.h).
#include "conversion/script/gb_proxy.h"

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "conversion/script/gb_pairs.h"

namespace hanverto::script_detail {
namespace {

GbProxy* makeGbProxy() {
  auto* proxy = new GbProxy;
  const CodePage& gb = *CodePage::find(kCodePageGbk);
  for (unsigned u = 0; u < (1u << 16); ++u) proxy->toGb[u] = kNotGb;
  for (unsigned u = 0; u < (1u << 16); ++u) proxy->fromGb[u] = 0;
  for (unsigned u = 0x80; u < (1u << 16); ++u) {
    // The code page encodes by round-trip mappings only: GB text holding these bytes reads as u.
    const int32_t code = gb.encodeChar(static_cast<char16_t>(u));
    if (code <= 0xFF) continue;  // lacking, or a single byte
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code & 0xFF)};
    if (!isPair(bytes)) continue;  // not read as one character by the GB mapping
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
