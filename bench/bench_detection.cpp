// Encoding detection on a 64 KiB window (what `detect` and `-f auto` read) of each kind of text,
// and on the short texts of a file name or a subtitle line. bytes/s counts window bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "conversion/codepage.h"
#include "conversion/detection.h"

namespace hanverto::bench {
namespace {

constexpr size_t kWindow = 64 * 1024;

std::string utf16Le(const std::u16string& units) {
  const CodePage& page = *CodePage::find(kCodePageUtf16Le);
  std::string out(page.maxEncodedBytes(units.size()), '\0');
  out.resize(page.encode(units.data(), units.size(), out.data()).written);
  return out;
}

const std::string& text(int which) {
  static const std::string texts[] = {corpusUtf8Simplified(), corpusGb(), corpusBig5(),
                                      utf16Le(corpusUtf16Traditional()), corpusAscii()};
  return texts[which];
}

void detectWindow(benchmark::State& state, int which, size_t bytes) {
  // From the middle of the corpus, so that the window is not the same man page's header each time.
  const std::string& all = text(which);
  const std::string window = all.substr(all.size() / 2 / 4096 * 4096, bytes);
  const Detection expected = detectEncoding(window, false);
  if (expected.kind != Detection::Kind::Encoding && expected.kind != Detection::Kind::Ascii) {
    state.SkipWithError("the window was not detected");
    return;
  }
  for (auto _ : state) {
    Detection d = detectEncoding(window, false);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(window.size()));
  state.SetLabel(expected.encoding->name);
}

BENCHMARK_CAPTURE(detectWindow, utf8_simplified_64k, 0, kWindow);
BENCHMARK_CAPTURE(detectWindow, gbk_64k, 1, kWindow);
BENCHMARK_CAPTURE(detectWindow, big5_64k, 2, kWindow);
BENCHMARK_CAPTURE(detectWindow, utf16le_traditional_64k, 3, kWindow);
BENCHMARK_CAPTURE(detectWindow, ascii_64k, 4, kWindow);
BENCHMARK_CAPTURE(detectWindow, gbk_64_bytes, 1, 64);
BENCHMARK_CAPTURE(detectWindow, big5_64_bytes, 2, 64);

}  // namespace
}  // namespace hanverto::bench
