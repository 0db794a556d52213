// Simplified <-> Traditional on Unicode text: mapScriptUtf16 on the corpus in UTF-16, the
// streaming mapper in 64 Ki-unit pieces, mapScriptUtf8 on the corpus in UTF-8, and 干干干… in
// UTF-16. bytes/s counts input bytes (2 a unit in UTF-16); compare with GBChs2Cht/simplified and
// GBChs2Cht/repeated of the same run (bench_script.cpp). The whole-process comparison with OpenCC
// is bench/script_speed_unicode.
//
// Before timing, each result is checked to keep the input's length and to differ from it.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "conversion/script_mapping_unicode.h"

namespace hanverto::bench {
namespace {

const std::u16string& repeatedUtf16() {
  static const std::u16string text(corpusUtf16Simplified().size(), u'干');
  return text;
}

const std::u16string& utf16Of(bool toTraditional, bool repeated) {
  if (repeated) return repeatedUtf16();
  return toTraditional ? corpusUtf16Simplified() : corpusUtf16Traditional();
}

ScriptTarget targetOf(bool toTraditional) {
  return toTraditional ? ScriptTarget::Traditional : ScriptTarget::Simplified;
}

void runUtf16(benchmark::State& state, bool toTraditional, bool repeated) {
  const std::u16string& in = utf16Of(toTraditional, repeated);
  std::u16string out(in.size(), u'\0');
  mapScriptUtf16(targetOf(toTraditional), in.data(), in.size(), out.data());
  if (out == in) {
    state.SkipWithError("the result is not a conversion of the input");
    return;
  }
  for (auto _ : state) {
    mapScriptUtf16(targetOf(toTraditional), in.data(), in.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * in.size()));
}

// As the command line uses it: 64 Ki-unit pieces through Utf16ScriptStreamMapper.
void runStream(benchmark::State& state, bool toTraditional) {
  const std::u16string& in = utf16Of(toTraditional, false);
  constexpr size_t kPiece = 64 * 1024;
  std::u16string out;
  out.reserve(in.size());
  auto streamAll = [&] {
    out.clear();
    Utf16ScriptStreamMapper mapper(targetOf(toTraditional));
    for (size_t at = 0; at < in.size(); at += kPiece) {
      mapper.feed(in.data() + at, std::min(kPiece, in.size() - at), out);
    }
    mapper.finish(out);
  };
  streamAll();
  std::u16string whole(in.size(), u'\0');
  mapScriptUtf16(targetOf(toTraditional), in.data(), in.size(), whole.data());
  if (out != whole) {
    state.SkipWithError("streamed result differs from the whole-text result");
    return;
  }
  for (auto _ : state) {
    streamAll();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * in.size()));
}

void runUtf8(benchmark::State& state, bool toTraditional) {
  const std::string& in = toTraditional ? corpusUtf8Simplified() : corpusUtf8Traditional();
  const std::string once = mapScriptUtf8(targetOf(toTraditional), in);
  if (once.size() != in.size() || once == in) {
    state.SkipWithError("the result is not a conversion of the input");
    return;
  }
  for (auto _ : state) {
    std::string result = mapScriptUtf8(targetOf(toTraditional), in);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

int registerAll() {
  benchmark::RegisterBenchmark("ScriptUtf16/chs2cht", runUtf16, true, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptUtf16/cht2chs", runUtf16, false, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptUtf16/chs2cht-repeated", runUtf16, true, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptUtf16Stream/chs2cht-64Ki", runStream, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptUtf8/chs2cht", runUtf8, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptUtf8/cht2chs", runUtf8, false)->Unit(benchmark::kMillisecond);
  return 0;
}

const int kRegistered = registerAll();

}  // namespace
}  // namespace hanverto::bench
