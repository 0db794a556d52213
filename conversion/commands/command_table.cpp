#include <iterator>

#include "conversion/big5_gb.h"
#include "conversion/commands.h"
#include "conversion/encodings.h"
#include "conversion/gb_utf8.h"
#include "conversion/script_conversion.h"
#include "conversion/user_codepage.h"

namespace hanverto {
namespace {

// The window's GB <-> UTF-8 commands give the bytes of EncodeUtf8(AnsiToWide(t)) and
// WideToAnsi(DecodeUtf8(t)); the one-pass forms compute the same bytes (tested) at twice the speed.
AnsiText userGbToUtf8(AnsiText t) { return GbToUtf8(t, userCodePage()); }
AnsiText utf8ToUserGb(AnsiText t) { return Utf8ToGb(t, userCodePage()).text; }

using S = ScriptStep;

// clang-format off
constexpr CommandRow kCommands[] = {
    {Command::Gb2Utf8, "gb2utf8", "GB2312 转 UTF8", "GB text to UTF-8",
     S::None, kGbSideCodePage, kCodePageUtf8, S::None, false, &userGbToUtf8},
    {Command::Utf82Gb, "utf82gb", "UTF8 转 GB2312", "UTF-8 text to GB; input that is not valid UTF-8 is an error",
     S::None, kCodePageUtf8, kGbSideCodePage, S::None, true, &utf8ToUserGb},
    // Simplified becomes Traditional while the text is still GB, which holds both scripts.
    {Command::Gb2Big5, "gb2big5", "GB2312 转 BIG5", "GB text to Big5, Simplified characters becoming Traditional",
     S::ToTraditional, kCodePageGbk, kCodePageBig5, S::None, false, &GB2Big5},
    {Command::Big52Gb, "big52gb", "BIG5 转 GB2312", "Big5 text to GB, Traditional characters becoming Simplified",
     S::None, kCodePageBig5, kCodePageGbk, S::ToSimplified, false, &Big52GB},
    {Command::Chs2Cht, "chs2cht", "简体 => 繁体", "Simplified characters to Traditional, the text staying in its encoding (detected, or --encoding)",
     S::ToTraditional, kNoCodePage, kNoCodePage, S::None, false, &GBChs2Cht},
    {Command::Cht2Chs, "cht2chs", "繁体 => 简体", "Traditional characters to Simplified, the text staying in its encoding (detected, or --encoding)",
     S::ToSimplified, kNoCodePage, kNoCodePage, S::None, false, &GBCht2Chs},
    {Command::Transcode, "transcode", nullptr,
     "from one code page to another, characters unchanged (needs --from and --to)",
     S::None, kChosenCodePage, kChosenCodePage, S::None, false, nullptr},
};
// clang-format on

}  // namespace

CommandList commands() { return {kCommands, std::size(kCommands)}; }

const CommandRow& commandRow(Command command) {
  for (const CommandRow& row : kCommands) {
    if (row.command == command) return row;
  }
  return kCommands[std::size(kCommands) - 1];  // not reached: every Command has a row
}

}  // namespace hanverto
