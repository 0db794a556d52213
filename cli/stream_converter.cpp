/*
 * Turns a command into a chain of at most two stages, a transcoder between code pages and a script
 * mapping before or after it, and runs input through that chain chunk by chunk. The constructor
 * picks the stages; convert() then pushes each chunk through them, with the final call marked by
 * last so that held-back bytes are flushed. mapped_ and middle_ carry text between stages, and the
 * loss tallies come from the transcoder alone.
 */
#include "cli/stream_converter.h"

#include "conversion/codepage_services.h"

namespace hanverto::cli {
namespace {

struct CommandName {
  Command command;
  const char* name;
};
constexpr CommandName kCommands[] = {
    {Command::Gb2Utf8, "gb2utf8"},     {Command::Utf82Gb, "utf82gb"}, {Command::Gb2Big5, "gb2big5"},
    {Command::Big52Gb, "big52gb"},     {Command::Chs2Cht, "chs2cht"}, {Command::Cht2Chs, "cht2chs"},
    {Command::Transcode, "transcode"},
};

// find() gives nullptr for an unsupported number, so a request must name supported code pages
// before it gets here.
const CodePage& page(unsigned number) { return *CodePage::find(number); }

}  // namespace

const char* commandName(Command command) {
  for (const CommandName& c : kCommands) {
    if (c.command == command) return c.name;
  }
  return "";
}

std::optional<Command> parseCommand(std::string_view name) {
  for (const CommandName& c : kCommands) {
    if (name == c.name) return c.command;
  }
  return std::nullopt;
}

StreamConverter::StreamConverter(const ConversionRequest& request) {
  using Source = Transcoder::Source;
  // Lenient input has its ill-formed bytes replaced and counted; under StrictUtf8, set for utf82gb
  // alone, the transcoder throws MalformedInput instead.
  Source source = Source::Lenient;
  switch (request.command) {
    case Command::Gb2Utf8:
      from_ = request.gbCodePage;
      to_ = kCodePageUtf8;
      break;
    case Command::Utf82Gb:
      from_ = kCodePageUtf8;
      to_ = request.gbCodePage;
      source = Source::StrictUtf8;
      break;
    case Command::Gb2Big5:
      // Simplified becomes Traditional while the text is still GB, as the window does it.
      mapBefore_.emplace(ScriptTarget::Traditional);
      from_ = kCodePageGbk;
      to_ = kCodePageBig5;
      break;
    case Command::Big52Gb:
      from_ = kCodePageBig5;
      to_ = kCodePageGbk;
      mapAfter_.emplace(ScriptTarget::Simplified);
      break;
    case Command::Chs2Cht:
      mapBefore_.emplace(ScriptTarget::Traditional);
      break;
    case Command::Cht2Chs:
      mapBefore_.emplace(ScriptTarget::Simplified);
      break;
    case Command::Transcode:
      from_ = request.from;
      to_ = request.to;
      break;
  }
  // The two script-only commands set no code pages, and without a transcoder convert() passes on
  // the mapped text as it is.
  if (from_ != 0) transcoder_.emplace(page(from_), page(to_), source);
}

size_t StreamConverter::convert(const char* src, size_t n, bool last, ByteBuffer& out) {
  if (mapBefore_) {
    mapBefore_->feed(src, n, mapped_);
    if (last) mapBefore_->finish(mapped_);
    if (!transcoder_) {
      out.append(mapped_.data(), mapped_.size());
      mapped_.clear();
      return n;
    }
    // The mapping keeps every character's bytes where they were, so the transcoder's offsets
    // in the mapped text are offsets in the input.
    const size_t used = transcoder_->convert(mapped_.data(), mapped_.size(), last, out);
    // An incomplete character stays here for the next chunk: of 5 mapped bytes ending in a lone
    // lead byte, 4 are read and 1 waits. The input itself counts as wholly consumed, so the caller
    // must not pass that byte again.
    mapped_.erase(0, used);
    return n;
  }
  // From here on the result can be less than n, and the caller must pass the unread bytes again
  // before the next chunk.
  if (!mapAfter_) return transcoder_->convert(src, n, last, out);
  const size_t used = transcoder_->convert(src, n, last, middle_);
  mapAfter_->feed(middle_.data(), middle_.size(), mapped_);
  middle_.clear();
  // Must follow the last feed() and precede the append, or the end of the text would be missing
  // from out.
  if (last) mapAfter_->finish(mapped_);
  out.append(mapped_.data(), mapped_.size());
  mapped_.clear();
  return used;
}

LossTally StreamConverter::invalid() const {
  return transcoder_ ? transcoder_->invalid() : LossTally{};
}

LossTally StreamConverter::unmappable() const {
  return transcoder_ ? transcoder_->unmappable() : LossTally{};
}

// A single call with last set leaves nothing waiting. Loss counts are dropped with the converter.
std::string convertWhole(const ConversionRequest& request, std::string_view text) {
  StreamConverter converter(request);
  ByteBuffer out;
  converter.convert(text.data(), text.size(), true, out);
  return out.empty() ? std::string() : std::string(out.data(), out.size());
}

}  // namespace hanverto::cli
