// ScriptStreamMapper against mapScriptGb: however GB text is cut into chunks (inside characters,
// into empty chunks), feed() and finish() give what one whole-text mapping gives, and a mapper
// that has finished one text maps the next as if new.

#include "conversion/script_stream_mapper.h"
#include "fuzz_support.h"
#include "gb_characters.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

std::string mapWhole(ScriptTarget target, const std::string& text) {
  GuardedOutput<char> out(text.size());
  const ExactArray<char> src = exactCopy(text);
  mapScriptGb(target, src.data(), src.size(), out.data());
  return out.prefix(text.size());
}

std::string mapInChunks(ScriptStreamMapper& mapper, const std::string& text,
                        const std::vector<size_t>& chunks) {
  std::string out;
  size_t at = 0;
  for (size_t length : chunks) {
    const ExactArray<char> chunk(text.data() + at, length);  // the mapper must copy what it keeps
    mapper.feed(chunk.data(), length, out);
    at += length;
  }
  mapper.finish(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const ScriptTarget target =
      in.ConsumeBool() ? ScriptTarget::Simplified : ScriptTarget::Traditional;
  const ChunkPlan plan(in, 24);
  const ChunkPlan secondPlan(in, 8);
  const std::string text = remainingBytes(in, consumePadding(in));

  noteContext("%s, %zu bytes",
              target == ScriptTarget::Simplified ? "to Simplified" : "to Traditional", text.size());
  const std::string whole = mapWhole(target, text);
  checkSameGbStructure(text, whole);

  ScriptStreamMapper mapper(target);
  FUZZ_CHECK(mapInChunks(mapper, text, plan.split(text.size())) == whole,
             "streamed output equals the whole-text mapping wherever the input is split");
  // The same mapper again, on the text cut elsewhere: nothing of the first text may remain.
  FUZZ_CHECK(mapInChunks(mapper, text, secondPlan.split(text.size())) == whole,
             "a finished mapper maps the next text as a new one");
  return 0;
}
