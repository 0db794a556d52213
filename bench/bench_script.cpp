// Simplified <-> Traditional in GB: GBChs2Cht on the Simplified corpus and GBCht2Chs on the
// Traditional one (both in code page 936), the streaming mapper in 64 KiB chunks, and ASCII text.
// bytes/s counts input bytes. The whole-process comparison with OpenCC is bench/script_speed.
//
// Adversarial text, the worst case of the phrase decisions: one character whose counterpart
// depends on the phrase, repeated (干干干…), or two alternating (发干发干…), as much of it as the
// Simplified corpus holds; every character of it is decided from the dozens around it. Compare
// GBChs2Cht/repeated and /alternating (and GB2Big5/…, ScriptStream/…) with GBChs2Cht/simplified
// of the same run.
//
// Before timing, each result is checked to keep the input's length and to differ from it (the
// text was converted) where the input is Chinese.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "conversion/big5_gb.h"
#include "conversion/codepage.h"
#include "conversion/reference/big5_gb_in_steps.h"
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

// `unit` (GB bytes) repeated to the size of the Simplified corpus.
std::string repeatedToCorpusSize(const std::string& unit) {
  std::string text;
  text.reserve(corpusGb().size() + unit.size());
  while (text.size() < corpusGb().size()) text += unit;
  return text;
}

enum class Input { kSimplified, kTraditional, kAscii, kRepeated, kAlternating };

const std::string& inputOf(Input input) {
  switch (input) {
    case Input::kSimplified: return corpusGb();
    case Input::kTraditional: return traditionalGb();
    case Input::kRepeated: {
      static const std::string text = repeatedToCorpusSize("\xB8\xC9");  // 干
      return text;
    }
    case Input::kAlternating: {
      static const std::string text = repeatedToCorpusSize("\xB7\xA2\xB8\xC9");  // 发干
      return text;
    }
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

// GB2Big5 (936 -> 950 with the mapping to Traditional), checked against the steps it stands for.
void runGb2Big5(benchmark::State& state, Input input) {
  const std::string& in = inputOf(input);
  const AnsiText once = GB2Big5(in);
  if (once.empty() || once != gb2Big5InSteps(in)) {
    state.SkipWithError("the result is not the step-by-step conversion");
    return;
  }
  for (auto _ : state) {
    AnsiText result = GB2Big5(in);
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
      {"GBChs2Cht/repeated", true, Input::kRepeated},
      {"GBChs2Cht/alternating", true, Input::kAlternating},
  };
  for (const auto& c : cases) {
    benchmark::RegisterBenchmark(c.name, runConversion, c.toTraditional, c.input)
        ->Unit(benchmark::kMillisecond);
  }
  for (const auto& [name, input] : {std::pair{"GB2Big5/simplified", Input::kSimplified},
                                    std::pair{"GB2Big5/repeated", Input::kRepeated},
                                    std::pair{"GB2Big5/alternating", Input::kAlternating}}) {
    benchmark::RegisterBenchmark(name, runGb2Big5, input)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ScriptStream/chs2cht-64KiB", runStream, true, Input::kSimplified)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptStream/chs2cht-64KiB-repeated", runStream, true,
                               Input::kRepeated)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptStream/chs2cht-64KiB-alternating", runStream, true,
                               Input::kAlternating)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ScriptStream/cht2chs-64KiB", runStream, false,
                               Input::kTraditional)
      ->Unit(benchmark::kMillisecond);
  return 0;
}

const int kRegistered = registerAll();

}  // namespace
}  // namespace hanverto::bench
