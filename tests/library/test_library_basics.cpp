// The encodings, detection, the commands' names, the version and the status messages of
// hanverto.h, and its checks of arguments.

#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "library_cases.h"

namespace library_test {
namespace {

// Encodings are compared as pointers: a name, a number or an alias must lead back to the very
// object that hanverto_encoding_at gave, not to an equal one.
TEST(LibraryBasics, EveryEncodingIsFoundByEachOfItsNamesAndItsNumber) {
  const size_t count = hanverto_encoding_count();
  ASSERT_GT(count, 10u);
  // Valid indexes are 0 to count - 1; the first one past them gives null.
  EXPECT_EQ(hanverto_encoding_at(count), nullptr);
  std::set<const hanverto_encoding*> seen;
  for (size_t i = 0; i < count; ++i) {
    const hanverto_encoding* e = hanverto_encoding_at(i);
    ASSERT_NE(e, nullptr);
    seen.insert(e);
    const std::string name = hanverto_encoding_name(e);
    EXPECT_EQ(named(name.c_str()), e) << name;
    EXPECT_EQ(hanverto_encoding_from_number(hanverto_encoding_number(e)), e) << name;
    std::string_view aliases = hanverto_encoding_aliases(e);
    while (!aliases.empty()) {
      // Aliases come as one string with spaces between them. For the last one find returns npos,
      // and substr then takes all that is left.
      const std::string alias(aliases.substr(0, aliases.find(' ')));
      EXPECT_EQ(hanverto_encoding_find(alias.data(), alias.size()), e) << alias;
      // Drops the alias and the space after it. The last alias has no space, and remove_prefix
      // must not go past the end, hence the min: "ab cde" loses 3 characters, then min(3, 4) = 3,
      // and the loop ends.
      aliases.remove_prefix(std::min(aliases.size(), alias.size() + 1));
    }
    EXPECT_GE(hanverto_encoding_max_bytes_per_char(e), 1u);
  }
  // A table that gave one encoding at two indexes would pass all the lookups above; only the size
  // of the set shows it.
  EXPECT_EQ(seen.size(), count);
}

TEST(LibraryBasics, NamesAsPeopleTypeThem) {
  struct Row {
    // A string_view keeps its length, so the row "gbk\0" really passes four bytes. Through
    // named(), strlen would stop at three and find GBK.
    std::string_view name;
    unsigned number;  // 0: none
  };
  for (const Row& row : {Row{"GBK", 936}, Row{"cp936", 936}, Row{"windows-936", 936},
                         Row{"936", 936}, Row{"UTF8", 65001}, Row{"Big5", 950},
                         Row{"gb18030", 54936}, Row{"utf-16", 0}, Row{"gbkx", 0},
                         Row{std::string_view("gbk\0", 4), 0}, Row{"", 0}}) {
    const hanverto_encoding* e = hanverto_encoding_find(row.name.data(), row.name.size());
    // This row has to be taken before the test for 0: utf-16 is a known encoding, and its 0 only
    // means that the table gives no exact number. Its number lies above 0xFFFF, out of the range
    // of 16-bit code page numbers.
    if (row.name == "utf-16") {
      ASSERT_NE(e, nullptr);
      EXPECT_GT(hanverto_encoding_number(e), 0xFFFFu);  // a number of its own
    } else if (row.number == 0) {
      EXPECT_EQ(e, nullptr) << row.name;
    } else {
      EXPECT_EQ(hanverto_encoding_number(e), row.number) << row.name;
    }
  }
  EXPECT_TRUE(hanverto_encoding_holds_both_scripts(named("gb18030")));
  EXPECT_TRUE(hanverto_encoding_holds_both_scripts(named("gbk")));
  // In step with this, ArgumentsAreChecked expects a script conversion of Big5 to be refused as
  // unsupported.
  EXPECT_FALSE(hanverto_encoding_holds_both_scripts(named("big5")));
  // A pointer that is no encoding's is refused, not read.
  const int notAnEncoding = 0;
  EXPECT_EQ(hanverto_encoding_name(reinterpret_cast<const hanverto_encoding*>(&notAnEncoding)),
            nullptr);
}

TEST(LibraryBasics, DetectionNamesTheEncodingOrTheCandidatesWithScores) {
  // One d serves all the calls and is not cleared between them, so each call has to set the fields
  // that are checked after it.
  hanverto_detection d{};
  const std::string gbk = in("gbk", kSimplified + kSimplified);
  ASSERT_EQ(hanverto_detect(gbk.data(), gbk.size(), 1, &d), HANVERTO_OK);
  EXPECT_EQ(d.kind, HANVERTO_DETECTED_ENCODING);
  EXPECT_EQ(d.encoding, named("gbk"));
  EXPECT_EQ(d.script, HANVERTO_SCRIPT_SIMPLIFIED);
  EXPECT_GT(d.confidence, 50);

  const std::string marked = "\xEF\xBB\xBF" + kTraditional;
  ASSERT_EQ(hanverto_detect(marked.data(), marked.size(), 1, &d), HANVERTO_OK);
  EXPECT_EQ(d.encoding, named("utf-8"));
  EXPECT_EQ(d.byte_order_mark, 1);
  EXPECT_EQ(d.script, HANVERTO_SCRIPT_TRADITIONAL);

  // Two GB characters that read as well in Big5 and others: unsure, with scores adding up.
  const std::string few = "\xB0\xA1\xB0\xA2";
  ASSERT_EQ(hanverto_detect(few.data(), few.size(), 1, &d), HANVERTO_OK);
  ASSERT_EQ(d.kind, HANVERTO_DETECTED_UNSURE);
  ASSERT_GE(d.candidate_count, 2u);
  int sum = 0;
  // The count is capped at HANVERTO_MAX_CANDIDATES before it is used as an index, so the loop
  // stays inside the array even if more candidates were counted.
  for (size_t i = 0; i < std::min<size_t>(d.candidate_count, HANVERTO_MAX_CANDIDATES); ++i) {
    EXPECT_NE(d.candidates[i].encoding, nullptr);
    if (i > 0) {
      // Highest score first; equal scores may stand in either order.
      EXPECT_LE(d.candidates[i].score, d.candidates[i - 1].score);
    }
    sum += d.candidates[i].score;
  }
  // Whole-number scores need not add up to exactly 100, so each candidate may account for a
  // difference of one: three scores of 33 make 99, which is within 3.
  EXPECT_NEAR(sum, 100, d.candidate_count);
  // Even when unsure, encoding holds a usable best guess, the first candidate.
  EXPECT_EQ(d.encoding, d.candidates[0].encoding);

  // Null is accepted as empty input only together with size 0; with size 3 it is an invalid
  // argument.
  ASSERT_EQ(hanverto_detect(nullptr, 0, 1, &d), HANVERTO_OK);
  EXPECT_EQ(d.kind, HANVERTO_DETECTED_EMPTY);
  EXPECT_EQ(hanverto_detect(nullptr, 3, 1, &d), HANVERTO_ERROR_INVALID_ARGUMENT);
}

TEST(LibraryBasics, CommandsVersionAndMessages) {
  // Indexed by command number, so the order matters, and a command added to the library needs its
  // name here: otherwise names[c] would read past the end.
  const char* names[] = {"gb2utf8", "utf82gb", "gb2big5", "big52gb", "chs2cht", "cht2chs"};
  for (int c = 0; c < HANVERTO_COMMAND_COUNT; ++c) {
    EXPECT_STREQ(hanverto_command_name(c), names[c]);
    EXPECT_NE(hanverto_command_caption(c), nullptr);
  }
  EXPECT_EQ(hanverto_command_name(HANVERTO_COMMAND_COUNT), nullptr);
  EXPECT_EQ(hanverto_command_name(-1), nullptr);

  // The functions report the library that is linked and the macros the header compiled against, so
  // a mismatch of the two shows here.
  EXPECT_EQ(hanverto_version_number(), static_cast<unsigned>(HANVERTO_VERSION_NUMBER));
  EXPECT_STREQ(hanverto_version_string(), HANVERTO_VERSION_STRING);
  EXPECT_STREQ(HANVERTO_VERSION_STRING, HANVERTO_PROJECT_VERSION);

  // A set keeps equal texts once, so its size reaches the number of statuses only if no two share
  // a message. The count relies on HANVERTO_OK being 0 and the statuses being consecutive.
  std::set<std::string> messages;
  for (int s = HANVERTO_OK; s <= HANVERTO_ERROR_STREAM_STOPPED; ++s)
    messages.insert(hanverto_status_message(s));
  EXPECT_EQ(messages.size(), static_cast<size_t>(HANVERTO_ERROR_STREAM_STOPPED + 1));
  EXPECT_STREQ(hanverto_status_message(99), "unknown status");
}

TEST(LibraryBasics, ArgumentsAreChecked) {
  char out[64];
  hanverto_result r{};
  const hanverto_encoding* gbk = named("gbk");
  const hanverto_encoding* utf8 = named("utf-8");
  struct Row {
    const char* what;
    int status;
    int expected;
  };
  // The last row passes the address of s; a refused creation must leave it null, which is checked
  // after the loop.
  hanverto_stream* s = nullptr;
  // All the calls run while this list is built, before the first comparison. They share out and r,
  // so only the status is kept for each row.
  for (const Row& row : {
           Row{"strict and leave out", hanverto_convert(gbk, utf8, HANVERTO_STRICT | HANVERTO_LEAVE_OUT, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"unknown flag", hanverto_convert(gbk, utf8, 1u << 20, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"no encoding", hanverto_convert(nullptr, utf8, 0, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"no input", hanverto_convert(gbk, utf8, 0, nullptr, 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"empty input", hanverto_convert(gbk, utf8, 0, nullptr, 0, nullptr, 0, &r), HANVERTO_OK},
           Row{"script of Big5", hanverto_script_convert(named("big5"), 0, 0, 0, "a", 1, out, 64, &r), HANVERTO_ERROR_UNSUPPORTED},
           Row{"wording of GBK", hanverto_script_convert(gbk, 1, 0, HANVERTO_PHRASES, "a", 1, out, 64, &r), HANVERTO_ERROR_UNSUPPORTED},
           Row{"Hong Kong forms of GBK", hanverto_script_convert(gbk, 1, HANVERTO_REGION_HONG_KONG, 0, "a", 1, out, 64, &r), HANVERTO_ERROR_UNSUPPORTED},
           Row{"leave out in a script", hanverto_script_convert(utf8, 1, 0, HANVERTO_LEAVE_OUT, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"target 2", hanverto_script_convert(utf8, 2, 0, 0, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"GB side of gb2big5", hanverto_command_convert(HANVERTO_GB2BIG5, gbk, 0, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"UTF-16 as GB side", hanverto_command_convert(HANVERTO_GB2UTF8, named("utf-16le"), 0, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"command 6", hanverto_command_convert(6, nullptr, 0, "a", 1, out, 64, &r), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"stream to nowhere", hanverto_stream_create_convert(gbk, utf8, 0, nullptr), HANVERTO_ERROR_INVALID_ARGUMENT},
           Row{"stream of Big5 script", hanverto_stream_create_script(named("big5"), 0, 0, 0, &s), HANVERTO_ERROR_UNSUPPORTED},
       }) {
    EXPECT_EQ(row.status, row.expected) << row.what;
  }
  EXPECT_EQ(s, nullptr);
  // Freeing null must do nothing.
  hanverto_stream_free(nullptr);
}

TEST(LibraryBasics, LossesAreCountedAndPlaced) {
  // GBK lacks 😀 (at byte 8) and 한.
  const std::string text = "中文 A😀 한";
  // Sized once, for these 16 bytes of UTF-8, and used again by the two conversions below, whose
  // own bounds must fit in it.
  std::string out(hanverto_convert_bound(named("utf-8"), named("gbk"), text.size()), '\0');
  hanverto_result r{};
  ASSERT_EQ(hanverto_convert(named("utf-8"), named("gbk"), 0, text.data(), text.size(), out.data(),
                             out.size(), &r),
            HANVERTO_OK);
  EXPECT_EQ(out.substr(0, r.written), in("gbk", "中文 A? ?"));
  EXPECT_EQ(r.unmappable, 2u);
  EXPECT_EQ(r.invalid, 0u);
  EXPECT_EQ(r.lost, 2u);
  // 中文 takes 6 bytes, the space and the A one each, so 😀 starts at 8; its length is its 4 bytes of
  // UTF-8. Positions count input bytes, not characters.
  EXPECT_EQ(r.first_loss, 8u);
  EXPECT_EQ(r.first_loss_length, 4u);

  // A lead byte before an ASCII byte, and one at the end.
  const std::string bad = "AB\x81 " + in("gbk", "中") + "\x81";
  ASSERT_EQ(hanverto_convert(named("gbk"), named("utf-8"), HANVERTO_LEAVE_OUT, bad.data(),
                             bad.size(), out.data(), out.size(), &r),
            HANVERTO_OK);
  // HANVERTO_LEAVE_OUT does not drop invalid input: each stray lead byte becomes U+FFFD, EF BF BD
  // in UTF-8. The space after the first one survives, so the loss is one byte long, at offset 2
  // after "AB".
  EXPECT_EQ(out.substr(0, r.written), "AB\xEF\xBF\xBD 中\xEF\xBF\xBD");
  EXPECT_EQ(r.invalid, 2u);
  EXPECT_EQ(r.first_loss, 2u);
  EXPECT_EQ(r.first_loss_length, 1u);

  // utf82gb refuses ill-formed UTF-8 whatever the flags, and says where.
  const std::string illFormed = "中文\xC0\xAF";
  EXPECT_EQ(hanverto_command_convert(HANVERTO_UTF82GB, nullptr, 0, illFormed.data(),
                                     illFormed.size(), out.data(), out.size(), &r),
            HANVERTO_ERROR_INVALID_INPUT);
  // 中文 fills bytes 0 to 5, and C0 can never occur in UTF-8, so reading stops at 6. Nothing counts
  // as written, not even the two good characters before it.
  EXPECT_EQ(r.first_loss, 6u);
  EXPECT_EQ(r.read, 6u);
  EXPECT_EQ(r.written, 0u);
}

}  // namespace
}  // namespace library_test
