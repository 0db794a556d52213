// hanverto-wording-filter TABLE: the wording stage alone, stdin to stdout in 64 KiB chunks, for
// bench/wording-accuracy (TABLE: to-taiwan, from-taiwan, to-hongkong, from-hongkong, and
// to-hongkong-forms, from-hongkong-forms without Hong Kong words).
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/wording.h"

// Exits with 0 on success, 1 when reading or writing fails, and 2 with the usage text when the
// table is unknown or the argument count is wrong.
int main(int argc, char** argv) {
  using hanverto::WordingTable;
  const struct {
    const char* name;
    WordingTable table;
  } kTables[] = {{"to-taiwan", WordingTable::ToTaiwanPhrases},
                 {"from-taiwan", WordingTable::FromTaiwanPhrases},
                 {"to-hongkong", WordingTable::ToHongKongPhrases},
                 {"from-hongkong", WordingTable::FromHongKongPhrases},
                 {"to-hongkong-forms", WordingTable::ToHongKong},
                 {"from-hongkong-forms", WordingTable::FromHongKong}};
  for (const auto& t : kTables) {
    // A wrong argument count skips every row, so control falls through to the usage text; argc is
    // tested first, so argv[1] is not read when it is absent.
    if (argc != 2 || std::strcmp(argv[1], t.name) != 0) continue;
    hanverto::WordingStream stream(t.table);
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      stream.feed(buffer, n, out);
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
    stream.finish(out);
    // fread returns 0 both at the end of input and on an error, so ferror tells them apart; fflush
    // brings out write errors still waiting in the buffer.
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && !std::ferror(stdin) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
  }
  std::fprintf(stderr,
               "usage: hanverto-wording-filter to-taiwan|from-taiwan|to-hongkong|from-hongkong|"
               "to-hongkong-forms|from-hongkong-forms\n");
  return 2;
}
