// The window's GB <-> UTF-8 commands and the UTF-8 codec alone, against glibc iconv(3) and ICU in
// the same run. Names are "<direction>/<implementation>"; bytes/s counts input bytes.
//
// Ours runs the operations exactly as the window calls them, each call returning a new string;
// the input copy that the by-value parameter takes is made outside the timed region, as the
// window moves the pane text in. The peers write into an output buffer allocated once, which
// spares them the allocation ours pays on every call.
//
// Before timing, our output is compared with ICU's; a difference stops that benchmark with an
// error. A peer whose output differs from ICU's is timed but labelled.

#include <benchmark/benchmark.h>
#include <errno.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/corpus.h"
#include "conversion/gb_utf8.h"
#include "conversion/user_codepage.h"

namespace hanverto::bench {
namespace {

// AnsiToWide / WideToAnsi use the user code page, fixed from the locale at their first call.
const bool kGbLocale = setenv("LC_ALL", "zh_CN.UTF-8", 1) == 0;

bool userCodePageIsGb(benchmark::State& state) {
  if (kGbLocale && userCodePage() == 936) return true;
  state.SkipWithError("the user code page is not 936");
  return false;
}

// ---- GB <-> UTF-8, whole commands ----------------------------------------------------------

std::string icuConvert(const char* to, const char* from, const std::string& in) {
  UErrorCode err = U_ZERO_ERROR;
  std::string out(4 * in.size() + 16, '\0');
  const int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()), in.data(),
                                 static_cast<int32_t>(in.size()), &err);
  if (U_FAILURE(err)) return "ICU failed: " + std::string(u_errorName(err));
  out.resize(static_cast<size_t>(n));
  return out;
}

// The reference every implementation must match: ICU's Windows 936 table.
const std::string& referenceUtf8FromGb() {
  static const std::string text = icuConvert("UTF-8", "windows-936-2000", corpusGb());
  return text;
}

const std::string& referenceGbFromUtf8() {
  static const std::string text = icuConvert("windows-936-2000", "UTF-8", corpusUtf8Simplified());
  return text;
}

// The window's GB -> UTF-8 command gives the bytes of EncodeUtf8(AnsiToWide(t)) and computes
// them in one pass (GbToUtf8); both must match ICU, and the one pass, which the window runs, is
// what is timed. Likewise WideToAnsi(DecodeUtf8(t)) and Utf8ToGb.
void runOursGbToUtf8(benchmark::State& state) {
  if (!userCodePageIsGb(state)) return;
  const std::string& in = corpusGb();
  if (EncodeUtf8(AnsiToWide(in)) != referenceUtf8FromGb() ||
      GbToUtf8(in, userCodePage()) != referenceUtf8FromGb()) {
    state.SkipWithError("our UTF-8 differs from ICU's");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    AnsiText pane = in;
    state.ResumeTiming();
    AnsiText out = GbToUtf8(std::move(pane), userCodePage());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void runOursUtf8ToGb(benchmark::State& state) {
  if (!userCodePageIsGb(state)) return;
  const std::string& in = corpusUtf8Simplified();
  if (WideToAnsi(DecodeUtf8(in)) != referenceGbFromUtf8() ||
      Utf8ToGb(in, userCodePage()).text != referenceGbFromUtf8()) {
    state.SkipWithError("our GB differs from ICU's");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    AnsiText pane = in;
    state.ResumeTiming();
    AnsiText out = Utf8ToGb(std::move(pane), userCodePage()).text;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// glibc iconv, one call over the whole text; a character it cannot convert becomes '?'.
size_t iconvAll(iconv_t cd, const std::string& in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
    if ((errno != EILSEQ && errno != EINVAL) || srcLeft == 0 || dstLeft == 0) break;
    do {  // skip one byte and any continuation bytes after it
      ++src;
      --srcLeft;
    } while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
    *dst++ = '?';
    --dstLeft;
  }
  return static_cast<size_t>(dst - out.data());
}

void runIconv(benchmark::State& state, const char* to, const char* from, const std::string& in,
              const std::string& reference) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  std::string out(4 * in.size() + 16, '\0');
  if (std::string(out.data(), iconvAll(cd, in, out)) != reference)
    state.SetLabel("output differs from ICU's windows-936-2000");
  for (auto _ : state) benchmark::DoNotOptimize(iconvAll(cd, in, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// ICU ucnv_convertEx between two open converters, through a pivot buffer of its caller's.
void runIcu(benchmark::State& state, const char* to, const char* from, const std::string& in) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* target = ucnv_open(to, &err);
  UConverter* source = ucnv_open(from, &err);
  if (U_FAILURE(err)) {
    state.SkipWithError("ucnv_open failed");
    ucnv_close(target);
    ucnv_close(source);
    return;
  }
  std::string out(4 * in.size() + 16, '\0');
  std::vector<UChar> pivot(4096);
  for (auto _ : state) {
    char* dst = out.data();
    const char* src = in.data();
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    err = U_ZERO_ERROR;
    ucnv_convertEx(target, source, &dst, out.data() + out.size(), &src, in.data() + in.size(),
                   pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), true,
                   true, &err);
    benchmark::DoNotOptimize(dst);
  }
  if (U_FAILURE(err)) state.SkipWithError(u_errorName(err));
  ucnv_close(target);
  ucnv_close(source);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// ---- The UTF-8 codec alone -------------------------------------------------------------------

const std::u16string& asciiUtf16() {
  static const std::u16string text(corpusAscii().begin(), corpusAscii().end());
  return text;
}

void runOursEncode(benchmark::State& state, const std::u16string& in, const std::string& expected) {
  if (EncodeUtf8(in) != expected) {
    state.SkipWithError("our UTF-8 differs from the corpus");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    WideText text = in;
    state.ResumeTiming();
    AnsiText out = EncodeUtf8(std::move(text));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}

void runOursDecode(benchmark::State& state, const std::string& in, const std::u16string& expected) {
  if (DecodeUtf8(in) != expected) {
    state.SkipWithError("our UTF-16 differs from the corpus");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    AnsiText text = in;
    state.ResumeTiming();
    WideText out = DecodeUtf8(std::move(text));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void runIcuEncode(benchmark::State& state, const std::u16string& in, const std::string& expected) {
  std::string out(3 * in.size() + 16, '\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length,
                reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), &err);
    benchmark::DoNotOptimize(out.data());
  }
  if (U_FAILURE(err) || out.compare(0, static_cast<size_t>(length), expected) != 0)
    state.SetLabel("output differs from the corpus");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}

void runIcuDecode(benchmark::State& state, const std::string& in, const std::u16string& expected) {
  std::u16string out(in.size() + 16, u'\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                  in.data(), static_cast<int32_t>(in.size()), &err);
    benchmark::DoNotOptimize(out.data());
  }
  if (U_FAILURE(err) || out.compare(0, static_cast<size_t>(length), expected) != 0)
    state.SetLabel("output differs from the corpus");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

const bool kRegistered = [] {
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("gb_to_utf8_window/ours", runOursGbToUtf8)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("gb_to_utf8_window/iconv", [](benchmark::State& s) {
    runIconv(s, "UTF-8", "CP936", corpusGb(), referenceUtf8FromGb());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("gb_to_utf8_window/icu", [](benchmark::State& s) {
    runIcu(s, "UTF-8", "windows-936-2000", corpusGb());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_to_gb_window/ours", runOursUtf8ToGb)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_to_gb_window/iconv", [](benchmark::State& s) {
    runIconv(s, "CP936", "UTF-8", corpusUtf8Simplified(), referenceGbFromUtf8());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_to_gb_window/icu", [](benchmark::State& s) {
    runIcu(s, "windows-936-2000", "UTF-8", corpusUtf8Simplified());
  })->Unit(benchmark::kMillisecond);

  RegisterBenchmark("utf8_encode_chinese/ours", [](benchmark::State& s) {
    runOursEncode(s, corpusUtf16Simplified(), corpusUtf8Simplified());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_encode_chinese/icu", [](benchmark::State& s) {
    runIcuEncode(s, corpusUtf16Simplified(), corpusUtf8Simplified());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_decode_chinese/ours", [](benchmark::State& s) {
    runOursDecode(s, corpusUtf8Simplified(), corpusUtf16Simplified());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_decode_chinese/icu", [](benchmark::State& s) {
    runIcuDecode(s, corpusUtf8Simplified(), corpusUtf16Simplified());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_encode_ascii/ours", [](benchmark::State& s) {
    runOursEncode(s, asciiUtf16(), corpusAscii());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_encode_ascii/icu", [](benchmark::State& s) {
    runIcuEncode(s, asciiUtf16(), corpusAscii());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_decode_ascii/ours", [](benchmark::State& s) {
    runOursDecode(s, corpusAscii(), asciiUtf16());
  })->Unit(benchmark::kMillisecond);
  RegisterBenchmark("utf8_decode_ascii/icu", [](benchmark::State& s) {
    runIcuDecode(s, corpusAscii(), asciiUtf16());
  })->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace hanverto::bench
