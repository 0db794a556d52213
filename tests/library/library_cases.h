/*
 * Builds one table of conversions that several tests loop over. Three builders, one for each kind,
 * fill a Case through made(), and cases() lists the results. A Case holds the library's settings
 * beside the program's arguments, and its methods choose the matching C function by kind. The two
 * descriptions must agree: a setting changed in one alone makes the equality test compare two
 * different conversions.
 */
#pragma once
// The conversions the interface tests run, through hanverto.h alone (these tests use nothing of
// the library's own): each a transcoding, a change of script or a command, with its input and
// the arguments that make hanverto-convert do the same.

#include <hanverto/hanverto.h>

#include <cstring>
#include <string>
#include <vector>

namespace library_test {

// The length comes from strlen, so name must not be null, and a name with a zero byte inside has
// to go to hanverto_encoding_find directly.
inline const hanverto_encoding* named(const char* name) {
  return hanverto_encoding_find(name, std::strlen(name));
}

// UTF-8 text in another encoding, by the library itself (well-formed text every target has).
inline std::string in(const char* encoding, const std::string& utf8) {
  // The bound is an upper limit, so the string starts at that size and is cut to r.written below.
  // For "中文" to GBK, 6 bytes become 4.
  std::string out(hanverto_convert_bound(named("utf-8"), named(encoding), utf8.size()), '\0');
  hanverto_result r{};
  // No mark is written, because rows that want one put it before the text themselves, as
  // "\xFE\xFF" before the utf-16be text.
  hanverto_convert(named("utf-8"), named(encoding), HANVERTO_NO_BYTE_ORDER_MARK, utf8.data(),
                   utf8.size(), out.data(), out.size(), &r);
  out.resize(r.written);
  return out;
}

// kind decides which settings count: Convert reads from, to and flags; Script reads from, target,
// region and flags; Command reads command, from and flags. The others keep their defaults and are
// ignored.
struct Case {
  enum Kind { Convert, Script, Command } kind = Convert;
  std::string name;
  std::string input;
  std::vector<std::string> cli;  // hanverto-convert's arguments
  // Convert: from, to; Script: from (the text's encoding); Command: from (the GB side or "").
  std::string from, to;
  unsigned flags = HANVERTO_REPLACE;
  int target = HANVERTO_TO_TRADITIONAL;
  int region = HANVERTO_REGION_TAIWAN;
  int command = 0;

  // An empty from must become a null pointer: gb2big5, for one, answers
  // HANVERTO_ERROR_INVALID_ARGUMENT when it is given gbk as its GB side.
  const hanverto_encoding* gb() const { return from.empty() ? nullptr : named(from.c_str()); }

  // Gives the room whole() needs for n input bytes, so both must pass the same settings. The tests
  // expect one byte less to be refused with HANVERTO_ERROR_OUTPUT_TOO_SMALL.
  size_t bound(size_t n) const {
    switch (kind) {
      case Convert:
        return hanverto_convert_bound(named(from.c_str()), named(to.c_str()), n);
      case Script:
        return hanverto_script_bound(named(from.c_str()), target, region, flags, n);
      case Command:
        return hanverto_command_bound(command, gb(), n);
    }
    return 0;
  }

  int whole(const void* src, size_t n, void* dst, size_t room, hanverto_result* r) const {
    switch (kind) {
      case Convert:
        return hanverto_convert(named(from.c_str()), named(to.c_str()), flags, src, n, dst, room,
                                r);
      case Script:
        return hanverto_script_convert(named(from.c_str()), target, region, flags, src, n, dst,
                                       room, r);
      case Command:
        return hanverto_command_convert(command, gb(), flags, src, n, dst, room, r);
    }
    return -1;
  }

  // The caller owns the stream put in *s and ends it with hanverto_stream_free.
  int stream(hanverto_stream** s) const {
    switch (kind) {
      case Convert:
        return hanverto_stream_create_convert(named(from.c_str()), named(to.c_str()), flags, s);
      case Script:
        return hanverto_stream_create_script(named(from.c_str()), target, region, flags, s);
      case Command:
        return hanverto_stream_create_command(command, gb(), flags, s);
    }
    return -1;
  }
};

inline Case made(Case::Kind kind, std::string name, std::string input,
                 std::vector<std::string> cli) {
  Case c;
  c.kind = kind;
  c.name = std::move(name);
  c.input = std::move(input);
  c.cli = std::move(cli);
  return c;
}

// With "utf-8", "gbk" and HANVERTO_LEAVE_OUT the name becomes "utf-8 to gbk, -c" and the arguments
// transcode -f utf-8 -t gbk -c. HANVERTO_REPLACE adds no argument, as the program is expected to
// replace unasked.
inline Case transcode(const std::string& from, const std::string& to, std::string input,
                      unsigned flags = HANVERTO_REPLACE) {
  Case c = made(Case::Convert, from + " to " + to, std::move(input),
               {"transcode", "-f", from, "-t", to});
  c.from = from;
  c.to = to;
  c.flags = flags;
  if (flags & HANVERTO_LEAVE_OUT) c.cli.push_back("-c"), c.name += ", -c";
  if (flags & HANVERTO_STRICT) c.cli.push_back("--strict"), c.name += ", strict";
  return c;
}

// To Traditional in utf-8 with phrases and Hong Kong, the name is "chs2cht in utf-8, phrases, hk"
// and the arguments are chs2cht --encoding utf-8 --phrases --variant hk. The Taiwan region adds no
// argument.
inline Case script(const std::string& encoding, int target, int region, bool phrases,
                   std::string input) {
  const bool traditional = target == HANVERTO_TO_TRADITIONAL;
  Case c = made(Case::Script, std::string(traditional ? "chs2cht" : "cht2chs") + " in " + encoding,
               std::move(input), {traditional ? "chs2cht" : "cht2chs", "--encoding", encoding});
  c.from = encoding;
  c.target = target;
  c.region = region;
  if (phrases) c.flags |= HANVERTO_PHRASES, c.cli.push_back("--phrases"), c.name += ", phrases";
  if (region == HANVERTO_REGION_HONG_KONG)
    c.cli.insert(c.cli.end(), {"--variant", "hk"}), c.name += ", hk";
  return c;
}

inline Case command(int command, std::string input, const std::string& gb = "",
                    unsigned flags = HANVERTO_REPLACE) {
  // command must be a valid number: hanverto_command_name gives null for -1 and for
  // HANVERTO_COMMAND_COUNT, and a std::string must not be built from null.
  Case c = made(Case::Command, hanverto_command_name(command), std::move(input),
               {hanverto_command_name(command)});
  c.command = command;
  c.from = gb;
  c.flags = flags;
  if (!gb.empty()) c.cli.insert(c.cli.end(), {"--codepage", gb}), c.name += " " + gb;
  if (flags & HANVERTO_LEAVE_OUT) c.cli.push_back("-c"), c.name += ", -c";
  return c;
}

// Texts with what makes conversions differ: marks, cut-prone multi-byte characters, characters a
// target lacks, invalid input, words of regional wording.
inline const std::string kSimplified = "简体中文：软件和网络打印机，信息 ABC\n第二行 123。";
inline const std::string kTraditional = "繁體中文：軟體和網路印表機，資訊 ABC\n裏面的着數。";
// 😀 starts at byte 7, after two 3-byte characters and a space; LibraryCpp.ConversionsAreValues
// expects the first loss there.
inline const std::string kLacking = "中文 😀 € café 한 测试";  // GBK lacks 😀 and 한; Big5 more

// The bounds tests subtract one from the bound of an input and of its first half, so an input
// short enough to make either bound 0 would wrap that size round. A GBK row ending in \x81 stops
// after a lead byte, and \xE4\xB8 is a UTF-8 character cut after two of its three bytes.
inline std::vector<Case> cases() {
  std::vector<Case> list = {
      transcode("utf-8", "gbk", kSimplified),
      transcode("utf-8", "gbk", kLacking),
      transcode("utf-8", "gbk", kLacking, HANVERTO_LEAVE_OUT),
      transcode("utf-8", "gbk", kLacking, HANVERTO_STRICT),
      transcode("gbk", "utf-8", in("gbk", kSimplified)),
      transcode("gbk", "utf-8", "AB\x81 \xFF" + in("gbk", "中文") + "\x81"),
      transcode("gbk", "utf-8", "AB\x81 \xFF", HANVERTO_STRICT),
      transcode("utf-8", "utf-8", "\xEF\xBB\xBF" + kSimplified + "\xC0\xAF\xE4\xB8"),
      transcode("utf-8", "utf-16", "\xEF\xBB\xBF" + kLacking),
      transcode("utf-16", "big5", "\xFE\xFF" + in("utf-16be", kTraditional + "简")),
      transcode("utf-16", "utf-8", "\xFF\xFE" + in("utf-16le", kLacking) + "\x00"),
      transcode("utf-16le", "gb18030", in("utf-16le", kLacking)),
      transcode("utf-16le", "big5", in("utf-16le", kTraditional)),
      transcode("gbk", "utf-16le", in("gbk", kSimplified) + "\x81"),
      transcode("gb18030", "utf-16le", in("gb18030", kLacking)),
      transcode("gb18030", "utf-8", in("gb18030", kLacking + kSimplified)),
      transcode("big5-hkscs", "utf-8", in("big5-hkscs", kTraditional)),
      transcode("utf-8", "windows-1252", kLacking),
      transcode("utf-8", "shift_jis", kLacking, HANVERTO_LEAVE_OUT),
      transcode("big5", "gbk", in("big5", kTraditional)),
      script("utf-8", HANVERTO_TO_TRADITIONAL, HANVERTO_REGION_TAIWAN, false, kSimplified),
      script("utf-8", HANVERTO_TO_TRADITIONAL, HANVERTO_REGION_TAIWAN, true, kSimplified),
      script("utf-8", HANVERTO_TO_TRADITIONAL, HANVERTO_REGION_HONG_KONG, true, kSimplified),
      script("utf-8", HANVERTO_TO_SIMPLIFIED, HANVERTO_REGION_TAIWAN, true, kTraditional),
      script("utf-8", HANVERTO_TO_SIMPLIFIED, HANVERTO_REGION_HONG_KONG, false,
             kTraditional + "\xFF"),
      script("gbk", HANVERTO_TO_TRADITIONAL, HANVERTO_REGION_TAIWAN, false, in("gbk", kSimplified)),
      script("gb18030", HANVERTO_TO_TRADITIONAL, HANVERTO_REGION_TAIWAN, true,
             in("gb18030", kSimplified + kLacking)),
      script("utf-16", HANVERTO_TO_SIMPLIFIED, HANVERTO_REGION_TAIWAN, false,
             "\xFE\xFF" + in("utf-16be", kTraditional)),
      script("utf-16le", HANVERTO_TO_TRADITIONAL, HANVERTO_REGION_TAIWAN, true,
             in("utf-16le", kSimplified)),
      command(HANVERTO_GB2UTF8, in("gbk", kSimplified) + "\x81"),
      command(HANVERTO_GB2UTF8, in("gb18030", kLacking), "gb18030"),
      command(HANVERTO_UTF82GB, kSimplified),
      command(HANVERTO_UTF82GB, kLacking, "", HANVERTO_LEAVE_OUT),
      command(HANVERTO_GB2BIG5, in("gbk", kSimplified)),
      command(HANVERTO_BIG52GB, in("big5", kTraditional)),
      command(HANVERTO_CHS2CHT, in("gbk", kSimplified)),
      command(HANVERTO_CHT2CHS, in("gbk", "繁體中文：軟體和網路") + "\x81"),
  };
  return list;
}

}  // namespace library_test
