// hanverto.hpp: the C++ face gives what the C interface gives, as values and RAII handles.

#include <hanverto/hanverto.hpp>

#include <gtest/gtest.h>

#include "library_cases.h"

namespace library_test {
namespace {

TEST(LibraryCpp, ConversionsAreValues) {
  const auto utf8 = hanverto::Encoding::find("utf-8");
  const auto gbk = hanverto::Encoding::find("GBK");
  ASSERT_TRUE(utf8 && gbk);
  EXPECT_EQ(gbk->number(), 936u);
  EXPECT_EQ(hanverto::Encoding::all().size(), hanverto_encoding_count());

  const hanverto::Converted<std::string> r = hanverto::convert(*utf8, *gbk, kLacking);
  // True although two characters were replaced: only the status decides, and losses are read from
  // outcome.
  EXPECT_TRUE(r);
  EXPECT_EQ(r.text, in("gbk", "中文 ? € café ? 测试"));
  EXPECT_EQ(r.outcome.unmappable, 2u);
  EXPECT_EQ(r.outcome.firstLoss, 7u);

  const auto strict = hanverto::convert(*utf8, *gbk, kLacking, {hanverto::Loss::Strict});
  EXPECT_FALSE(strict);
  EXPECT_EQ(strict.outcome.status, hanverto::Status::Unmappable);
  EXPECT_TRUE(strict.text.empty());
  EXPECT_STREQ(strict.outcome.message(), hanverto_status_message(HANVERTO_ERROR_UNMAPPABLE));
}

TEST(LibraryCpp, ScriptsInBytesAndInUtf16Agree) {
  const auto utf16le = hanverto::Encoding::find("utf-16le");
  hanverto::ScriptOptions options;
  options.phrases = true;
  const std::u16string units = u"软件和网络打印机，简体中文";
  const auto fromUnits = hanverto::convertScript(hanverto::ScriptTarget::Traditional, units, options);
  ASSERT_TRUE(fromUnits);
  EXPECT_EQ(fromUnits.text, u"軟體和網路印表機，簡體中文");
  // Copies the units in the machine's own byte order, so the comparison with utf-16le holds on
  // little-endian machines.
  const std::string bytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  const auto fromBytes =
      hanverto::convertScript(*utf16le, hanverto::ScriptTarget::Traditional, bytes, options);
  ASSERT_TRUE(fromBytes);
  EXPECT_EQ(fromBytes.text, std::string(reinterpret_cast<const char*>(fromUnits.text.data()),
                                        fromUnits.text.size() * 2));
  // phrases stays set from above; only the region changes. For the way back just the success is
  // checked, not the text.
  options.region = hanverto::Region::HongKong;
  const auto back = hanverto::convertScript(hanverto::ScriptTarget::Simplified,
                                            u"裏面的軟件", options);
  EXPECT_TRUE(back);
}

TEST(LibraryCpp, StreamsAreMovableHandles) {
  const auto gbk = hanverto::Encoding::find("gbk");
  hanverto::Stream s = hanverto::Stream::running(hanverto::Command::Gb2Big5);
  ASSERT_TRUE(s);
  // From here on only moved is used; it carries on with the stream that s held.
  hanverto::Stream moved = std::move(s);
  const std::string text = in("gbk", kSimplified);
  std::string out;
  // Each two-byte GBK character is split over two feeds, so the stream has to keep the lead byte
  // until the next call.
  for (char c : text) EXPECT_TRUE(moved.feed(std::string_view(&c, 1), out).ok());
  const hanverto::Outcome end = moved.finish(out);
  EXPECT_TRUE(end.ok());
  // read covers the whole stream, not just the last call, which took no input.
  EXPECT_EQ(end.read, text.size());
  EXPECT_EQ(out, hanverto::runCommand(hanverto::Command::Gb2Big5, text).text);

  // A creation that fails does not throw here: it gives a handle that tests false, keeps the
  // reason in status(), and answers a later feed with the same status.
  hanverto::Stream bad =
      hanverto::Stream::mappingScript(*hanverto::Encoding::find("big5"),
                                      hanverto::ScriptTarget::Simplified);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.status(), hanverto::Status::Unsupported);
  EXPECT_EQ(bad.feed("a", out).status, hanverto::Status::Unsupported);
  (void)gbk;
}

TEST(LibraryCpp, DetectionAsAValue) {
  const hanverto::Detection d = hanverto::detect(in("big5", kTraditional + kTraditional));
  EXPECT_EQ(d.kind, hanverto::Detected::Encoding);
  // ASSERT rather than EXPECT, because the next line reads through encoding and must not run when
  // it is empty.
  ASSERT_TRUE(d.encoding);
  // name() gives the library's own spelling, whatever the case used to look the encoding up.
  EXPECT_EQ(d.encoding->name(), "Big5");
  EXPECT_EQ(d.script, hanverto::Script::Traditional);
}

}  // namespace
}  // namespace library_test
