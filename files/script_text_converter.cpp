#include "files/script_text_converter.h"

#include "files/line_count.h"
#include "conversion/encodings.h"

namespace hanverto::files {

bool isScriptTextEncoding(unsigned encoding) {
  switch (encoding) {
    case kCodePageUtf8:
    case kCodePageUtf16:
    case kCodePageUtf16Le:
    case kCodePageUtf16Be:
    case kCodePageGb18030:
      return true;
    default:
      return false;
  }
}

ScriptTextConverter::ScriptTextConverter(ScriptTarget target, unsigned encoding,
                                         WordingTable wording)
    : page_(encoding == kCodePageUtf16 ? nullptr : CodePage::find(encoding)),
      mapper_(target),
      target_(target) {
  if (wording != WordingTable::None) wording_.emplace(wording);
}

size_t ScriptTextConverter::convert(const char* src, size_t n, bool last, ByteBuffer& out) {
  if (page_ == nullptr) {
    // "UTF-16": big-endian only after the big-endian mark, which stays in the text.
    if (n < 2 && !last) return 0;
    const bool bigEndian = n >= 2 && src[0] == '\xFE' && src[1] == '\xFF';
    page_ = CodePage::find(bigEndian ? kCodePageUtf16Be : kCodePageUtf16Le);
  }
  char16_t* units = units_.reserveMore(CodePage::maxDecodedUnits(n));
  const CodecResult d = page_->decode(src, n, units, last);
  if (invalid_.count == 0) {
    if (d.replaced != 0) {
      invalid_.firstOffset = offset_ + d.firstReplaced;
      invalid_.firstLine = lines_ + lineFeeds(src, d.firstReplaced) + 1;
    } else {
      lines_ += lineFeeds(src, d.read);
    }
  }
  invalid_.count += d.replaced;
  offset_ += d.read;

  if (!wording_) {
    mapper_.feed(units, d.written, mapped_);
    if (last) mapper_.finish(mapped_);
  } else if (target_ == ScriptTarget::Traditional) {
    // Taiwan (or Hong Kong) words are looked for in Traditional text.
    mapper_.feed(units, d.written, worded_);
    if (last) mapper_.finish(worded_);
    wording_->feed(worded_.data(), worded_.size(), mapped_);
    if (last) wording_->finish(mapped_);
    worded_.clear();
  } else {
    // Taiwan words become mainland ones while still Traditional, then Simplified.
    wording_->feed(units, d.written, worded_);
    if (last) wording_->finish(worded_);
    mapper_.feed(worded_.data(), worded_.size(), mapped_);
    if (last) mapper_.finish(mapped_);
    worded_.clear();
  }
  // The mapper's and the wording's output end on a character, and every character has its bytes
  // here.
  char* bytes = out.reserveMore(page_->maxEncodedBytes(mapped_.size()));
  out.commit(page_->encode(mapped_.data(), mapped_.size(), bytes, true).written);
  mapped_.clear();
  return d.read;
}

size_t ScriptTextConverter::lineFeeds(const char* src, size_t n) const {
  const EncodingScheme scheme = page_->scheme();
  if (isByteString(scheme)) return countLineFeeds(src, n);
  return countUtf16LineFeeds(src, n, scheme == EncodingScheme::Utf16Be);
}

}  // namespace hanverto::files
