// --phrases and --variant: which command lines take them, and what chs2cht and cht2chs then do to
// text in each encoding that can hold words of another length, whole and in pieces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/engine_names.h"
#include "files/failures.h"
#include "files/stream_converter.h"
#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "conversion/wording.h"

namespace hanverto::cli {
namespace {

// Checks the wording options in two stages: how command lines are parsed, and what the parsed
// request does to text. The first two tests stop at parseCommandLine, expecting a UsageError or a
// particular WordingTable. The last one passes the parsed request to a StreamConverter, so a row
// there covers parsing and conversion together. Its text is written once as UTF-16 and encoded for
// each code page, and the output must be the same bytes however the input was cut.
TEST(WordingOptions, WrongCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> wrong = {
      {"chs2cht", "--phrases"},  // GB text: the words would change its length
      {"chs2cht", "--phrases", "--encoding", "gbk"},
      {"cht2chs", "--phrases", "--encoding", "936"},
      {"cht2chs", "--phrases", "--encoding", "big5"},
      {"chs2cht", "--phrases", "--encoding", "auto"},  // detection may find GB
      {"detect", "--phrases"},
      {"chs2cht", "--variant", "hk"},  // Hong Kong forms need Unicode too
      {"chs2cht", "--variant", "mo", "--encoding", "utf-8"},
      {"chs2cht", "--variant", "--encoding", "utf-8"},
      {"chs2cht", "--phrases=yes", "--encoding", "utf-8"},
      {"gb2big5", "--phrases"},
      {"gb2utf8", "--variant", "hk"},
      {"transcode", "-f", "utf-8", "-t", "gb18030", "--phrases"},
  };
  for (const auto& args : wrong) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    // Only a UsageError passes; another exception type, or none, fails the row, and the remaining
    // rows still run.
    EXPECT_THROW(parseCommandLine(args), UsageError) << line;
  }
}

// The table depends on the command's direction, the variant and --phrases together. Naming tw
// without --phrases gives None, just as leaving the variant out does.
TEST(WordingOptions, ChooseTheTable) {
  const struct {
    std::vector<std::string> args;
    WordingTable table;
  } cases[] = {
      {{"chs2cht", "--encoding", "utf-8"}, WordingTable::None},
      {{"chs2cht", "--encoding", "utf-8", "--variant", "tw"}, WordingTable::None},
      {{"chs2cht", "--variant=tw"}, WordingTable::None},  // Taiwan forms are what GB text gets
      {{"chs2cht", "--encoding", "utf-8", "--phrases"}, WordingTable::ToTaiwanPhrases},
      {{"cht2chs", "--phrases", "--encoding=utf-16le"}, WordingTable::FromTaiwanPhrases},
      {{"chs2cht", "--encoding", "gb18030", "--variant", "hk"}, WordingTable::ToHongKong},
      {{"chs2cht", "--variant", "hk", "--phrases", "--encoding", "utf-16"},
       WordingTable::ToHongKongPhrases},
      {{"cht2chs", "--encoding", "utf-16be", "--variant", "hk"}, WordingTable::FromHongKong},
      {{"cht2chs", "--encoding", "utf-8", "--variant", "hk", "--phrases"},
       WordingTable::FromHongKongPhrases},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseCommandLine(c.args).request.wording, c.table) << c.args[0] << " " << c.args[1];
  }
}

std::string encode(const std::u16string& units, unsigned encoding) {
  const CodePage& page = *CodePage::find(encoding);
  // Sized to the page's upper bound first, because encode writes straight into the buffer; the
  // next line cuts it to the bytes written.
  std::string bytes(page.maxEncodedBytes(units.size()), '\0');
  bytes.resize(page.encode(units.data(), units.size(), bytes.data()).written);
  return bytes;
}

// The command line's conversion of `input`, passed in pieces of `piece` bytes (0: whole).
std::string convertInPieces(const std::vector<std::string>& args, const std::string& input,
                            size_t piece) {
  StreamConverter converter(parseCommandLine(args).request);
  ByteBuffer out;
  std::string pending;
  size_t at = 0;
  // The body runs before the test, so even empty input gets one call with last set.
  do {
    // Seven bytes in pieces of 3 go in as 3, 3 and 1.
    const size_t n = piece == 0 ? input.size() - at : std::min(piece, input.size() - at);
    pending.append(input, at, n);
    at += n;
    const bool last = at == input.size();
    const size_t used = converter.convert(pending.data(), pending.size(), last, out);
    // Bytes the converter did not use stay at the front of pending and are offered again, with the
    // next piece behind them.
    pending.erase(0, used);
  } while (at < input.size());
  // Whatever the last call left unused is offered once more, still marked as the end.
  if (!pending.empty()) converter.convert(pending.data(), pending.size(), true, out);
  return std::string(out.data(), out.size());
}

TEST(WordingOptions, ConvertEveryUnicodeEncodingWholeAndInPieces) {
  // 信息 becomes 資訊 but 信息素 stays as it is, so a phrase cannot be settled until what follows it is
  // known.
  const struct {
    std::vector<std::string> args;
    std::u16string input;
    std::u16string expected;
  } cases[] = {
      {{"chs2cht"}, u"软件 网络 信息 鼠标 打印机 信息素 里面", u"軟件 網絡 信息 鼠標 打印機 信息素 裡面"},
      {{"chs2cht", "--phrases"}, u"软件 网络 信息 鼠标 打印机 信息素 里面",
       u"軟體 網路 資訊 滑鼠 印表機 信息素 裡面"},
      {{"cht2chs"}, u"軟體 網路 資訊 滑鼠 印表機", u"软体 网路 资讯 滑鼠 印表机"},
      {{"cht2chs", "--phrases"}, u"軟體 網路 資訊 滑鼠 印表機", u"软件 网络 信息 鼠标 打印机"},
      {{"chs2cht", "--variant", "hk"}, u"里面 看着 服务器", u"裏面 看着 服務器"},
      {{"chs2cht", "--variant", "hk", "--phrases"}, u"里面 服务器", u"裏面 伺服器"},
      {{"cht2chs", "--variant", "hk"}, u"衞生 裏面", u"卫生 里面"},
  };
  for (const unsigned encoding : {kCodePageUtf8, kCodePageUtf16Le, kCodePageUtf16Be,
                                  kCodePageGb18030}) {
    for (const auto& c : cases) {
      // A fresh copy for each encoding, since --encoding is appended to it.
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--encoding", std::to_string(encoding)});
      const std::string input = encode(c.input, encoding);
      const std::string expected = encode(c.expected, encoding);
      // In UTF-8, 软件 takes six bytes, so no piece here holds it whole; in UTF-16 the odd sizes
      // also split code units.
      for (const size_t piece : {0, 1, 2, 3, 5}) {
        EXPECT_EQ(convertInPieces(args, input, piece), expected)
            << args[0] << " " << args[1] << " in " << encoding << ", pieces of " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace hanverto::cli
