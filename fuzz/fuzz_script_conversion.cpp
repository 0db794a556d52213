// GBCht2Chs and GBChs2Cht on arbitrary bytes. Each reads its input up to the first zero byte,
// keeps the text's byte length and GB structure, and gives what the streaming mapper gives for the
// same text fed in chunks.

#include "conversion/script_conversion.h"
#include "conversion/script_mapping.h"
#include "conversion_checks.h"
#include "fuzz_support.h"
#include "gb_characters.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

void checkConversion(AnsiText (*convert)(AnsiText), ScriptTarget target, const std::string& text,
                     const std::vector<size_t>& chunks) {
  const std::string result = convertTerminated(text, convert);
  const std::string read = upToFirstZero(text);
  checkSameGbStructure(read, result);

  ScriptStreamMapper mapper(target);
  std::string streamed;
  size_t at = 0;
  for (size_t length : chunks) {
    mapper.feed(read.data() + at, length, streamed);
    at += length;
  }
  mapper.finish(streamed);
  FUZZ_CHECK(streamed == result, "the conversion and the streaming mapper agree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const ChunkPlan plan(in, 8);
  const std::string text = remainingBytes(in, consumePadding(in));
  const std::vector<size_t> chunks = plan.split(upToFirstZero(text).size());
  noteContext("GBCht2Chs, %zu bytes", text.size());
  checkConversion(GBCht2Chs, ScriptTarget::Simplified, text, chunks);
  noteContext("GBChs2Cht, %zu bytes", text.size());
  checkConversion(GBChs2Cht, ScriptTarget::Traditional, text, chunks);
  return 0;
}
