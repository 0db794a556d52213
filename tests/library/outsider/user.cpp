// A C++17 program as a user of libhanverto writes it (hanverto.hpp): Simplified to Traditional
// with Taiwan words, detection, and a strict conversion that fails where it should.
#include <hanverto/hanverto.hpp>

#include <iostream>

int main() {
  hanverto::ScriptOptions phrases;
  phrases.phrases = true;
  const auto utf8 = hanverto::Encoding::find("utf-8");
  const auto big5 = hanverto::Encoding::find("big5");
  if (!utf8 || !big5) return 1;
  const auto traditional = hanverto::convertScript(*utf8, hanverto::ScriptTarget::Traditional,
                                                   "软件和网络", phrases);
  const auto strict = hanverto::convert(*utf8, *big5, "中文😀", {hanverto::Loss::Strict});
  const hanverto::Detection d = hanverto::detect(traditional.text);
  std::cout << traditional.text << " " << (d.encoding ? d.encoding->name() : "none") << " "
            << strict.outcome.message() << " at " << strict.outcome.firstLoss << "\n";
  return traditional && traditional.text == "軟體和網路" && !strict &&
                 strict.outcome.firstLoss == 6
             ? 0
             : 1;
}
