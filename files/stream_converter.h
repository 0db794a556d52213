#pragma once
// The conversion behind every command, for one text that arrives in pieces of any size: the
// concatenated output is byte for byte the conversion of the whole text at once. Tests drive it
// with chosen piece sizes; the program feeds it what it reads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/byte_buffer.h"
#include "files/loss_tally.h"
#include "files/script_text_converter.h"
#include "files/transcoder.h"
#include "conversion/commands.h"
#include "conversion/script_stream_mapper.h"

namespace hanverto::files {

// The command's name on the command line ("gb2utf8", ...), and back (conversion/commands.h).
const char* commandName(Command command);
std::optional<Command> parseCommand(std::string_view name);

struct ConversionRequest {
  Command command = Command::Transcode;
  unsigned from = 0;          // transcode: source code page
  unsigned to = 0;            // transcode: target code page
  unsigned gbCodePage = 936;  // gb2utf8 and utf82gb: the code page of the GB side
  bool dropLacking = false;   // a character the target lacks is left out, not written as '?'
  // Whether this text starts the output, so that "UTF-16" output begins with a byte-order mark;
  // false for the files after the first of one output.
  bool startsOutput = true;
  // chs2cht and cht2chs: the encoding the text is read and written in (isScriptTextEncoding, or
  // 936 for the GB path).
  unsigned textEncoding = 936;
  // chs2cht and cht2chs on Unicode text: regional wording (--phrases, --variant).
  WordingTable wording = WordingTable::None;
};

class StreamConverter {
 public:
  // The code pages must be supported (CodePage::find).
  explicit StreamConverter(const ConversionRequest& request);

  // Converts src[0..n), the next piece of the text, appending to out. Returns the bytes consumed:
  // what is left (part of a character, a few bytes at most) must be passed again in front of the
  // next piece. With last == true everything is consumed and the text is complete.
  // Throws MalformedInput when utf82gb meets ill-formed UTF-8.
  size_t convert(const char* src, size_t n, bool last, ByteBuffer& out);

  // Input that formed no character, and characters the target lacks; both zero for chs2cht and
  // cht2chs on GB text, which copy what they cannot map.
  LossTally invalid() const;
  LossTally unmappable() const;
  // The code pages of the transcoding step (0 for chs2cht and cht2chs on GB text, the text's
  // encoding on any other), for messages.
  unsigned sourceCodePage() const { return from_; }
  unsigned targetCodePage() const { return to_; }

 private:
  unsigned from_ = 0;
  unsigned to_ = 0;
  std::optional<ScriptStreamMapper> mapBefore_;  // the command's steps (CommandRow)
  std::optional<Transcoder> transcoder_;
  std::optional<ScriptStreamMapper> mapAfter_;
  std::optional<ScriptTextConverter> scriptText_;  // chs2cht and cht2chs on text not in GB
  std::string mapped_;                          // script mapper output not yet passed on
  ByteBuffer middle_;                           // transcoder output waiting for the script mapper
};

// The whole text at once: the reference that piecewise conversion must equal.
std::string convertWhole(const ConversionRequest& request, std::string_view text);

}  // namespace hanverto::files
