// Code pages 936 and 950 against UTF-16 and UTF-8, Big5 <-> GB, and memcpy as the limit: our
// codecs and their peers (glibc iconv, ICU ucnv) on the same corpus in the same run. Names are
// "<direction>/<implementation>"; bytes/s counts input bytes.
//
// Before timing, every implementation's output is compared with ICU's windows-936-2000 /
// windows-950-2000 (which agree with Windows' tables): a wrong result from ours stops that
// benchmark with an error, a peer that differs is timed but labelled.

#include <benchmark/benchmark.h>
#include <errno.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "hanverto/hanverto.h"
#include "conversion/big5_gb.h"
#include "conversion/reference/big5_gb_in_steps.h"
#include "conversion/codepage.h"

namespace hanverto::bench {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16 buffers are named UTF-16LE");

// kUtf16 is the units themselves (our CodePage's other side); kUtf16Le is code page 1200.
enum class Encoding { kGb, kBig5, kUtf8, kUtf16, kGb18030, kUtf16Le, kBig5Hkscs };

unsigned windowsNumber(Encoding e) {
  switch (e) {
    case Encoding::kGb: return 936;
    case Encoding::kBig5: return 950;
    case Encoding::kUtf8: return 65001;
    case Encoding::kGb18030: return kCodePageGb18030;
    case Encoding::kUtf16Le: return kCodePageUtf16Le;
    case Encoding::kBig5Hkscs: return kCodePageBig5Hkscs;
    case Encoding::kUtf16: break;
  }
  return 0;
}

const char* iconvName(Encoding e) {
  switch (e) {
    case Encoding::kGb: return "CP936";
    case Encoding::kBig5: return "CP950";
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kGb18030: return "GB18030";
    case Encoding::kBig5Hkscs: return "BIG5-HKSCS";
    case Encoding::kUtf16Le:
    case Encoding::kUtf16: break;
  }
  return "UTF-16LE";
}

const char* icuName(Encoding e) {
  switch (e) {
    case Encoding::kGb: return "windows-936-2000";
    case Encoding::kBig5: return "windows-950-2000";
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kGb18030: return "gb18030";
    case Encoding::kBig5Hkscs: return "Big5-HKSCS";  // ICU's is HKSCS-2004: not the reference
    case Encoding::kUtf16Le:
    case Encoding::kUtf16: break;
  }
  return "UTF-16LE";
}

// Input of a benchmark as bytes; UTF-16 text is passed as its (native, little-endian) bytes.
struct Bytes {
  const char* data;
  size_t size;
};

Bytes bytesOf(const std::string& s) { return {s.data(), s.size()}; }
Bytes bytesOf(const std::u16string& s) {
  return {reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t)};
}

// Output room for every direction here: at most 4 output bytes per input byte (one GB byte -> one
// UTF-16 unit; a 2-byte character -> 3 UTF-8 bytes; one UTF-16 unit -> 3 UTF-8 bytes).
size_t outputRoom(size_t inputBytes) { return 4 * inputBytes + 16; }

// One implementation converting whole buffers from one encoding to another.
class Converter {
 public:
  virtual ~Converter() = default;
  // Converts in into out (outputRoom(in.size) bytes) and returns the bytes written.
  virtual size_t convert(Bytes in, char* out) = 0;
  // Characters that could not be converted in the last call.
  size_t failures() const { return failures_; }

 protected:
  size_t failures_ = 0;
};

// Ours: CodePage::decode/encode to and from UTF-16; decodeToUtf8/encodeFromUtf8, the one-pass
// paths, between a code page and UTF-8.
class OursConverter : public Converter {
 public:
  OursConverter(const CodePage* from, const CodePage* to, bool fromUtf8, bool toUtf8)
      : from_(from), to_(to), fromUtf8_(fromUtf8), toUtf8_(toUtf8) {}

  size_t convert(Bytes in, char* out) override {
    CodecResult r;
    if (!from_) {
      r = to_->encode(reinterpret_cast<const char16_t*>(in.data), in.size / sizeof(char16_t), out);
    } else if (!to_) {
      r = from_->decode(in.data, in.size, reinterpret_cast<char16_t*>(out));
      r.written *= sizeof(char16_t);
    } else if (toUtf8_) {
      r = from_->decodeToUtf8(in.data, in.size, out);
    } else if (fromUtf8_) {
      r = to_->encodeFromUtf8(in.data, in.size, out);
    }
    failures_ = r.replaced;
    return r.written;
  }

 private:
  const CodePage* from_;  // nullptr for UTF-16
  const CodePage* to_;    // nullptr for UTF-16
  bool fromUtf8_;
  bool toUtf8_;
};

// Ours through the C interface of libhanverto (hanverto_convert), as a program using the library
// converts a whole buffer; UTF-16 is UTF-16LE there, the machine's own order.
class CInterfaceConverter : public Converter {
 public:
  CInterfaceConverter(Encoding from, Encoding to)
      : from_(hanverto_encoding_from_number(from == Encoding::kUtf16 ? kCodePageUtf16Le
                                                                       : windowsNumber(from))),
        to_(hanverto_encoding_from_number(to == Encoding::kUtf16 ? kCodePageUtf16Le
                                                                 : windowsNumber(to))) {}
  bool ok() const { return from_ != nullptr && to_ != nullptr; }

  size_t convert(Bytes in, char* out) override {
    hanverto_result r{};
    hanverto_convert(from_, to_, HANVERTO_REPLACE, in.data, in.size, out, outputRoom(in.size), &r);
    failures_ = r.lost;
    return r.written;
  }

 private:
  const hanverto_encoding* from_;
  const hanverto_encoding* to_;
};

// glibc iconv(3). It stops at a character it cannot convert; like the others, we then write a
// substitute and go on, so every implementation converts the whole input. With "//TRANSLIT"
// appended to the target, glibc writes the '?' itself, far faster where such characters are many.
class IconvConverter : public Converter {
 public:
  IconvConverter(Encoding from, Encoding to, const char* targetSuffix = "")
      : cd_(iconv_open((std::string(iconvName(to)) + targetSuffix).c_str(), iconvName(from))),
        inUnit_(from == Encoding::kUtf16 ? 2 : 1),
        substitute_(to == Encoding::kUtf16 ? std::string("\xFD\xFF", 2) : std::string("?")) {}
  ~IconvConverter() override {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  size_t convert(Bytes in, char* out) override {
    failures_ = 0;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data);
    size_t srcLeft = in.size;
    char* dst = out;
    size_t dstLeft = outputRoom(in.size);
    while (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      if ((errno != EILSEQ && errno != EINVAL) || srcLeft == 0) break;
      ++failures_;
      size_t skip = std::min(inUnit_, srcLeft);
      src += skip;
      srcLeft -= skip;
      std::memcpy(dst, substitute_.data(), substitute_.size());
      dst += substitute_.size();
      dstLeft -= substitute_.size();
    }
    return static_cast<size_t>(dst - out);
  }

 private:
  iconv_t cd_;
  size_t inUnit_;
  std::string substitute_;
};

// ICU ucnv: the whole-buffer calls to and from UTF-16, ucnv_convertEx between a code page and
// UTF-8 (ICU pivots through UTF-16 itself).
class IcuConverter : public Converter {
 public:
  IcuConverter(Encoding from, Encoding to) {
    UErrorCode err = U_ZERO_ERROR;
    if (from != Encoding::kUtf16) from_ = ucnv_open(icuName(from), &err);
    if (to != Encoding::kUtf16) to_ = ucnv_open(icuName(to), &err);
    ok_ = U_SUCCESS(err);
  }
  ~IcuConverter() override {
    if (from_) ucnv_close(from_);
    if (to_) ucnv_close(to_);
  }
  bool ok() const { return ok_; }

  size_t convert(Bytes in, char* out) override {
    failures_ = 0;
    UErrorCode err = U_ZERO_ERROR;
    size_t room = outputRoom(in.size);
    size_t written = 0;
    if (!from_) {
      written = static_cast<size_t>(
          ucnv_fromUChars(to_, out, static_cast<int32_t>(room),
                          reinterpret_cast<const UChar*>(in.data),
                          static_cast<int32_t>(in.size / sizeof(UChar)), &err));
    } else if (!to_) {
      written = sizeof(UChar) * static_cast<size_t>(ucnv_toUChars(
                                    from_, reinterpret_cast<UChar*>(out),
                                    static_cast<int32_t>(room / sizeof(UChar)), in.data,
                                    static_cast<int32_t>(in.size), &err));
    } else {
      char* dst = out;
      const char* src = in.data;
      UChar* pivotSource = pivot_;
      UChar* pivotTarget = pivot_;
      ucnv_convertEx(to_, from_, &dst, out + room, &src, in.data + in.size, pivot_,
                     &pivotSource, &pivotTarget, pivot_ + kPivot, true, true, &err);
      written = static_cast<size_t>(dst - out);
    }
    if (U_FAILURE(err)) failures_ = 1;
    return written;
  }

 private:
  static constexpr size_t kPivot = 16 * 1024;
  UConverter* from_ = nullptr;  // nullptr for UTF-16
  UConverter* to_ = nullptr;    // nullptr for UTF-16
  bool ok_ = false;
  UChar pivot_[kPivot];
};

struct Direction {
  const char* name;
  Encoding from;
  Encoding to;
  Bytes (*input)();
  bool iconvIsReference = false;  // where ICU's mappings are not the ones we follow
};

// Text in one of our code pages, from UTF-16.
std::string encodedAs(unsigned codePage, const std::u16string& units) {
  const CodePage& page = *CodePage::find(codePage);
  std::string out(page.maxEncodedBytes(units.size()), '\0');
  out.resize(page.encode(units.data(), units.size(), out.data()).written);
  return out;
}

// The Simplified corpus with every eighth character one that GB 18030 writes in four bytes (CJK
// Extension A, from U+3400), as in text with rare characters.
const std::u16string& corpusUtf16FourByte() {
  static const std::u16string text = [] {
    std::u16string t = corpusUtf16Simplified();
    for (size_t i = 7; i < t.size(); i += 8) {
      if (t[i] >= 0x4E00 && t[i] < 0xA000) t[i] = static_cast<char16_t>(0x3400 + t[i] % 0x1900);
    }
    return t;
  }();
  return text;
}

const std::string& corpusUtf8FourByte() {
  static const std::string text = encodedAs(65001, corpusUtf16FourByte());
  return text;
}

const std::string& corpusGb18030() {
  static const std::string text = encodedAs(kCodePageGb18030, corpusUtf16Simplified());
  return text;
}

const std::string& corpusGb18030FourByte() {
  static const std::string text = encodedAs(kCodePageGb18030, corpusUtf16FourByte());
  return text;
}

const std::u16string& corpusUtf16Ascii() {
  static const std::u16string units(corpusAscii().begin(), corpusAscii().end());
  return units;
}

const std::string& corpusBig5Hkscs() {
  static const std::string text = encodedAs(kCodePageBig5Hkscs, corpusUtf16Traditional());
  return text;
}

// The Traditional corpus as UTF-8 with only characters Big5-HKSCS has (the few others '?'): the
// iconv wrapper substitutes byte by byte, so a lacking character would make the references differ.
const std::string& corpusUtf8Big5Hkscs() {
  static const std::string text = [] {
    const CodePage& page = *CodePage::find(kCodePageBig5Hkscs);
    const std::string& bytes = corpusBig5Hkscs();
    std::string out(CodePage::maxUtf8FromBytes(bytes.size()), '\0');
    out.resize(page.decodeToUtf8(bytes.data(), bytes.size(), out.data()).written);
    return out;
  }();
  return text;
}

const Direction kDirections[] = {
    {"decode_936", Encoding::kGb, Encoding::kUtf16, [] { return bytesOf(corpusGb()); }},
    {"encode_936", Encoding::kUtf16, Encoding::kGb,
     [] { return bytesOf(corpusUtf16Simplified()); }},
    {"decode_950", Encoding::kBig5, Encoding::kUtf16, [] { return bytesOf(corpusBig5()); }},
    {"encode_950", Encoding::kUtf16, Encoding::kBig5,
     [] { return bytesOf(corpusUtf16Traditional()); }},
    {"936_to_utf8", Encoding::kGb, Encoding::kUtf8, [] { return bytesOf(corpusGb()); }},
    {"utf8_to_936", Encoding::kUtf8, Encoding::kGb,
     [] { return bytesOf(corpusUtf8Simplified()); }},
    {"950_to_utf8", Encoding::kBig5, Encoding::kUtf8, [] { return bytesOf(corpusBig5()); }},
    {"utf8_to_950", Encoding::kUtf8, Encoding::kBig5,
     [] { return bytesOf(corpusUtf8Traditional()); }},
    {"decode_54936", Encoding::kGb18030, Encoding::kUtf16, [] { return bytesOf(corpusGb18030()); }},
    {"encode_54936", Encoding::kUtf16, Encoding::kGb18030,
     [] { return bytesOf(corpusUtf16Simplified()); }},
    {"54936_to_utf8", Encoding::kGb18030, Encoding::kUtf8, [] { return bytesOf(corpusGb18030()); }},
    {"utf8_to_54936", Encoding::kUtf8, Encoding::kGb18030,
     [] { return bytesOf(corpusUtf8Simplified()); }},
    {"decode_54936_four_byte", Encoding::kGb18030, Encoding::kUtf16,
     [] { return bytesOf(corpusGb18030FourByte()); }},
    {"encode_54936_four_byte", Encoding::kUtf16, Encoding::kGb18030,
     [] { return bytesOf(corpusUtf16FourByte()); }},
    {"54936_to_utf8_four_byte", Encoding::kGb18030, Encoding::kUtf8,
     [] { return bytesOf(corpusGb18030FourByte()); }},
    {"utf8_to_54936_four_byte", Encoding::kUtf8, Encoding::kGb18030,
     [] { return bytesOf(corpusUtf8FourByte()); }},
    {"utf16le_to_utf8", Encoding::kUtf16Le, Encoding::kUtf8,
     [] { return bytesOf(corpusUtf16Simplified()); }},
    {"utf8_to_utf16le", Encoding::kUtf8, Encoding::kUtf16Le,
     [] { return bytesOf(corpusUtf8Simplified()); }},
    {"utf16le_to_utf8_ascii", Encoding::kUtf16Le, Encoding::kUtf8,
     [] { return bytesOf(corpusUtf16Ascii()); }},
    {"utf8_to_utf16le_ascii", Encoding::kUtf8, Encoding::kUtf16Le,
     [] { return bytesOf(corpusAscii()); }},
    {"big5hkscs_to_utf8", Encoding::kBig5Hkscs, Encoding::kUtf8,
     [] { return bytesOf(corpusBig5Hkscs()); }, true},
    {"utf8_to_big5hkscs", Encoding::kUtf8, Encoding::kBig5Hkscs,
     [] { return bytesOf(corpusUtf8Big5Hkscs()); }, true},
    {"decode_936_ascii", Encoding::kGb, Encoding::kUtf16, [] { return bytesOf(corpusAscii()); }},
    {"encode_936_ascii", Encoding::kUtf16, Encoding::kGb,
     [] { return bytesOf(corpusUtf16Ascii()); }},
};

enum class Implementation { kOurs, kCInterface, kIconv, kIcu };

std::unique_ptr<Converter> makeConverter(Implementation impl, const Direction& d,
                                         std::string* error) {
  switch (impl) {
    case Implementation::kOurs: {
      const CodePage* from = nullptr;
      const CodePage* to = nullptr;
      if (d.from != Encoding::kUtf16 && !(from = CodePage::find(windowsNumber(d.from))))
        *error = "code page " + std::to_string(windowsNumber(d.from)) + " is not available";
      if (d.to != Encoding::kUtf16 && !(to = CodePage::find(windowsNumber(d.to))))
        *error = "code page " + std::to_string(windowsNumber(d.to)) + " is not available";
      if (!error->empty()) return nullptr;
      return std::make_unique<OursConverter>(from, to, d.from == Encoding::kUtf8,
                                             d.to == Encoding::kUtf8);
    }
    case Implementation::kCInterface: {
      auto c = std::make_unique<CInterfaceConverter>(d.from, d.to);
      if (c->ok()) return c;
      *error = "an encoding is not in the library";
      return nullptr;
    }
    case Implementation::kIconv: {
      auto c = std::make_unique<IconvConverter>(d.from, d.to);
      if (c->ok()) return c;
      *error = std::string("iconv_open(") + iconvName(d.to) + ", " + iconvName(d.from) +
               ") failed";
      return nullptr;
    }
    case Implementation::kIcu: {
      auto c = std::make_unique<IcuConverter>(d.from, d.to);
      if (c->ok()) return c;
      *error = std::string("ucnv_open failed for ") + icuName(d.from) + " or " + icuName(d.to);
      return nullptr;
    }
  }
  return nullptr;
}

// ICU's output for a direction, computed once: the result every implementation must match.
const std::string& referenceOutput(const Direction& d) {
  static std::map<std::string, std::string> cache;
  auto it = cache.find(d.name);
  if (it != cache.end()) return it->second;
  std::string error;
  std::unique_ptr<Converter> icu = makeConverter(
      d.iconvIsReference ? Implementation::kIconv : Implementation::kIcu, d, &error);
  std::string out;
  if (icu) {
    Bytes in = d.input();
    out.resize(outputRoom(in.size));
    out.resize(icu->convert(in, out.data()));
  }
  return cache.emplace(d.name, std::move(out)).first->second;
}

// Where two outputs first differ, or nothing when they are equal.
std::string firstDifference(const char* a, size_t aSize, const std::string& b) {
  if (aSize == b.size() && std::memcmp(a, b.data(), aSize) == 0) return "";
  size_t i = std::mismatch(a, a + std::min(aSize, b.size()), b.data()).first - a;
  return "output differs from ICU at byte " + std::to_string(i) + " (sizes " +
         std::to_string(aSize) + " and " + std::to_string(b.size()) + ")";
}

void runDirection(benchmark::State& state, const Direction& d, Implementation impl) {
  std::string error;
  std::unique_ptr<Converter> converter = makeConverter(impl, d, &error);
  if (!converter) {
    state.SkipWithError(error.c_str());
    return;
  }
  Bytes in = d.input();
  std::vector<char16_t> buffer(outputRoom(in.size) / sizeof(char16_t) + 1);
  char* out = reinterpret_cast<char*>(buffer.data());

  size_t written = converter->convert(in, out);
  std::string mismatch = firstDifference(out, written, referenceOutput(d));
  if (!mismatch.empty() && (impl == Implementation::kOurs || impl == Implementation::kCInterface)) {
    state.SkipWithError(mismatch.c_str());
    return;
  }
  if (!mismatch.empty()) state.SetLabel(mismatch);
  if (converter->failures() != 0)
    state.SetLabel(std::to_string(converter->failures()) + " characters not converted");

  for (auto _ : state) {
    written = converter->convert(in, out);
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size));
}

// Big5 <-> GB with the script change. No peer does the script mapping; the iconv rows convert
// the code page only (950 -> UTF-16 -> 936 and back), for context. Many Simplified characters
// are not in Big5 without the mapping, so that chain substitutes '?' often.
void runBig5Gb(benchmark::State& state, bool toGb, Implementation impl) {
  const std::string& in = toGb ? corpusBig5() : corpusGb();
  Encoding from = toGb ? Encoding::kBig5 : Encoding::kGb;
  Encoding to = toGb ? Encoding::kGb : Encoding::kBig5;
  if (impl == Implementation::kOurs) {
    // A sound result: not empty, no longer than the input (a character keeps its two bytes or
    // becomes '?'), valid in the target code page, and the bytes of the step-by-step conversion
    // (measuring calls, UTF-16, zero-filled buffers) that the one pass timed here stands for.
    AnsiText out = toGb ? Big52GB(in) : GB2Big5(in);
    const CodePage* target = CodePage::find(windowsNumber(to));
    std::u16string check(out.size(), u'\0');
    if (out.empty() || out.size() > in.size() || !target ||
        target->decode(out.data(), out.size(), check.data()).replaced != 0) {
      state.SkipWithError("the result is not sound text in the target code page");
      return;
    }
    if (out != (toGb ? big52GbInSteps(in) : gb2Big5InSteps(in))) {
      state.SkipWithError("the one pass differs from the steps");
      return;
    }
    for (auto _ : state) {
      AnsiText result = toGb ? Big52GB(in) : GB2Big5(in);
      benchmark::DoNotOptimize(result.data());
    }
  } else {
    IconvConverter decode(from, Encoding::kUtf16), encode(Encoding::kUtf16, to, "//TRANSLIT");
    if (!decode.ok() || !encode.ok()) {
      state.SkipWithError("iconv_open failed");
      return;
    }
    std::vector<char16_t> units(outputRoom(in.size()) / sizeof(char16_t) + 1);
    std::vector<char16_t> bytes(outputRoom(in.size()) / sizeof(char16_t) + 1);
    for (auto _ : state) {
      size_t n = decode.convert(bytesOf(in), reinterpret_cast<char*>(units.data()));
      size_t m = encode.convert({reinterpret_cast<char*>(units.data()), n},
                                reinterpret_cast<char*>(bytes.data()));
      benchmark::DoNotOptimize(m);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The limit: copying the ASCII corpus.
void runMemcpy(benchmark::State& state) {
  const std::string& in = corpusAscii();
  std::vector<char> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

const struct {
  const char* suffix;
  Implementation impl;
} kImplementations[] = {
    {"/ours", Implementation::kOurs},
    {"/c-interface", Implementation::kCInterface},
    {"/iconv", Implementation::kIconv},
    {"/icu", Implementation::kIcu},
};

int registerAll() {
  for (const Direction& d : kDirections)
    for (const auto& i : kImplementations)
      benchmark::RegisterBenchmark((std::string(d.name) + i.suffix).c_str(), runDirection, d,
                                   i.impl)
          ->Unit(benchmark::kMillisecond);
  for (bool toGb : {true, false})
    for (Implementation impl : {Implementation::kOurs, Implementation::kIconv})
      benchmark::RegisterBenchmark(
          (std::string(toGb ? "Big52GB" : "GB2Big5") +
           (impl == Implementation::kOurs ? "/ours" : "/iconv"))
              .c_str(),
          runBig5Gb, toGb, impl)
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memcpy/ascii", runMemcpy)->Unit(benchmark::kMillisecond);
  return 0;
}

const int kRegistered = registerAll();

}  // namespace
}  // namespace hanverto::bench
