/*
 * Turns a command's table row into a chain of steps and runs each piece of text through it. The
 * constructor builds either one script converter for text not in GB, or a transcoder with an
 * optional script mapping before or after it, or a mapping alone. convert() picks its path by
 * which of these exist, and the loss tallies come from the same objects.
 */
#include "files/stream_converter.h"

#include "conversion/codepage_services.h"

namespace hanverto::files {
namespace {

// The number must be one CodePage::find knows, as the result is dereferenced unchecked.
const CodePage& page(unsigned number) { return *CodePage::find(number); }

// The code page a step names, for this request.
unsigned stepCodePage(unsigned named, unsigned chosen, const ConversionRequest& request) {
  // Two values in the command table are placeholders filled from the request; any other value is
  // the code page itself.
  if (named == kGbSideCodePage) return request.gbCodePage;
  if (named == kChosenCodePage) return chosen;
  return named;
}

// For any other step the mapper stays empty, which convert() reads as no mapping.
void startMapping(ScriptStep step, std::optional<ScriptStreamMapper>& mapper) {
  if (step == ScriptStep::ToSimplified) mapper.emplace(ScriptTarget::Simplified);
  if (step == ScriptStep::ToTraditional) mapper.emplace(ScriptTarget::Traditional);
}

}  // namespace

const char* commandName(Command command) { return commandRow(command).name; }

std::optional<Command> parseCommand(std::string_view name) {
  for (const CommandRow& row : commands()) {
    if (name == row.name) return row.command;
  }
  return std::nullopt;
}

StreamConverter::StreamConverter(const ConversionRequest& request) {
  const CommandRow& row = commandRow(request.command);
  if (row.from == kNoCodePage && request.textEncoding != kCodePageGbk) {
    // A change of script alone, on text in another encoding than GB.
    scriptText_.emplace(row.before == ScriptStep::ToTraditional ? ScriptTarget::Traditional
                                                                : ScriptTarget::Simplified,
                        request.textEncoding, request.wording);
    from_ = to_ = request.textEncoding;
    return;
  }
  startMapping(row.before, mapBefore_);
  from_ = stepCodePage(row.from, request.from, request);
  to_ = stepCodePage(row.to, request.to, request);
  startMapping(row.after, mapAfter_);
  const auto source = row.strictUtf8 ? Transcoder::Source::StrictUtf8 : Transcoder::Source::Lenient;
  // A row without a source code page changes the script of GB text only, so no transcoder is made.
  if (from_ != kNoCodePage) {
    transcoder_.emplace(page(from_), page(to_), source, request.dropLacking, request.startsOutput);
  }
}

size_t StreamConverter::convert(const char* src, size_t n, bool last, ByteBuffer& out) {
  if (scriptText_) return scriptText_->convert(src, n, last, out);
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
    // If the transcoder takes 4 of 5 mapped bytes, the fifth stays at the front and the next piece
    // is mapped in behind it. The remainder is kept here, so n is returned and the caller must not
    // pass those bytes again.
    mapped_.erase(0, used);
    return n;
  }
  // With no mapping before, a transcoder must exist: the table row has to name a source code page.
  if (!mapAfter_) return transcoder_->convert(src, n, last, out);
  // Here the unread bytes stay with the caller, so the transcoder's own count is returned.
  const size_t used = transcoder_->convert(src, n, last, middle_);
  mapAfter_->feed(middle_.data(), middle_.size(), mapped_);
  middle_.clear();
  if (last) mapAfter_->finish(mapped_);
  out.append(mapped_.data(), mapped_.size());
  mapped_.clear();
  return used;
}

LossTally StreamConverter::invalid() const {
  if (scriptText_) return scriptText_->invalid();
  return transcoder_ ? transcoder_->invalid() : LossTally{};
}

LossTally StreamConverter::unmappable() const {
  return transcoder_ ? transcoder_->unmappable() : LossTally{};
}

std::string convertWhole(const ConversionRequest& request, std::string_view text) {
  StreamConverter converter(request);
  ByteBuffer out;
  converter.convert(text.data(), text.size(), true, out);
  return out.empty() ? std::string() : std::string(out.data(), out.size());
}

}  // namespace hanverto::files
