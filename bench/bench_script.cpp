// Simplified <-> Traditional in GB: GBChs2Cht on the Simplified corpus and GBCht2Chs on the
// Traditional one (both in code page 936), the streaming mapper in 64 KiB chunks, and ASCII text.
// bytes/s counts input bytes. The whole-process comparison with OpenCC is bench/script_speed.
//
// Before timing, each result is checked to keep the input's length and to differ from it (the
// text was converted) where the input is Chinese.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "conversion/codepage.h"
#include "conversion/script_conversion.h"
#include "conversion/script_mapping.h"

namespace hanverto::bench {
namespace {

// The Traditional corpus in code page 936 (the few characters 936 lacks become '?').
const std::string& traditionalGb() {
  static const std::string text = [] {
    const std::u16string& units = corpusUtf16Traditional();
    const CodePage* gbk = CodePage::find(936);
    std::string out(gbk->maxEncodedBytes(units.size()), '\0');
    out.resize(gbk->encode(units.data(), units.size(), out.data()).written);
    return out;
  }();
  return text;
}

enum class Input { kSimplified, kTraditional, kAscii };

const std::string& inputOf(Input input) {
  switch (input) {
    case Input::kSimplified: return corpusGb();
    case Input::kTraditional: return traditionalGb();
    case Input::kAscii: break;
  }
  return corpusAscii();
}

bool looksConverted(const std::string& in, const std::string& out, Input input) {
  return out.size() == in.size() && (input == Input::kAscii ? out == in : out != in);
}

void runConversion(benchmark::State& state, bool toTraditional, Input input) {
  const std::string& in = inputOf(input);
  auto convert = toTraditional ? GBChs2Cht : GBCht2Chs;
  if (!looksConverted(in, convert(in), input)) {
    state.SkipWithError("the result is not a conversion of the input");
    return;
  }
  for (auto _ : state) {
    AnsiText result = convert(in);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// As a command-line converter uses it: 64 KiB chunks through ScriptStreamMapper.
void runStream(benchmark::State& state, bool toTraditional, Input input) {
  const std::string& in = inputOf(input);
  const ScriptTarget target = toTraditional ? ScriptTarget::Traditional : ScriptTarget::Simplified;
  constexpr size_t kChunk = 64 * 1024;
  std::string out;
  out.reserve(in.size());
  auto streamAll = [&] {
    out.clear();
    ScriptStreamMapper mapper(target);
    for (size_t at = 0; at < in.size(); at += kChunk) {
      mapper.feed(in.data() + at, std::min(kChunk, in.size() - at), out);
    }
    mapper.finish(out);
  };
  streamAll();
  std::string whole(in.size(), '\0');
  mapScriptGb(target, in.data(), in.size(), whole.data());
  if (out != whole) {
    state.SkipWithError("streamed result differs from the whole-text result");
    return;
  }
  for (auto _ : state) {
    streamAll();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

int registerAll() {
  const struct {
    const char* name;
    bool toTraditional;
    Input input;
  } cases[] = {
      {"GBChs2Cht/simplified", true, Input::kSimplified},
      {"GBCht2Chs/traditional", false, Input::kTraditional},
      {"GBChs2Cht/ascii", true, Input::kAscii},
      {"GBCht2Chs/ascii", false, Input::kAscii},
  };
  for (const auto& c : cases) {
    benchmark::RegisterBenchmark(c.name, runConversion, c.toTraditional, c.input)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ScriptStream/chs2cht-64KiB", runStream, true, Input::kSimplified)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptStream/cht2chs-64KiB", runStream, false,
                               Input::kTraditional)
      ->Unit(benchmark::kMillisecond);
  return 0;
}

const int kRegistered = registerAll();

}  // namespace
}  // namespace hanverto::bench
