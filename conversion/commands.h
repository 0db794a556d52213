#pragma once
// The table of commands: for each conversion the program offers, its steps, its name on the
// command line, the caption of its button in the window, its line in --help and the function
// that converts a whole text as the window does it. The command line, the window and the tests
// read this table, so a command is one row here plus its conversion function.

#include <cstdint>

#include "conversion/text_types.h"

namespace hanverto {

enum class Command { Gb2Utf8, Utf82Gb, Gb2Big5, Big52Gb, Chs2Cht, Cht2Chs, Transcode };

// A change of script, done on GB (code page 936) text.
enum class ScriptStep : uint8_t { None, ToSimplified, ToTraditional };

// Code pages a transcoding step names besides the fixed ones (kCodePageGbk, ...).
constexpr unsigned kNoCodePage = 0;               // the command transcodes nothing
constexpr unsigned kGbSideCodePage = 0xFFFFFF01;  // the GB side: --codepage (default 936) on the
                                                  // command line, the user code page in the window
constexpr unsigned kChosenCodePage = 0xFFFFFF02;  // --from and --to of transcode

struct CommandRow {
  Command command;
  const char* name;     // on the command line
  const char* caption;  // of the window's button (UTF-8); nullptr: the window has no button
  const char* help;     // what --help says of it
  // The steps, in order: a change of script of the input, a transcoding from one code page to
  // another, a change of script of its output. Ill-formed UTF-8 input is an error when
  // strictUtf8, and becomes U+FFFD otherwise.
  ScriptStep before;
  unsigned from, to;
  ScriptStep after;
  bool strictUtf8;
  // The whole text at once, as the window converts it (nullptr: not one of the window's).
  AnsiText (*convert)(AnsiText);
};

// The rows, in the order of the window's buttons and of --help.
struct CommandList {
  const CommandRow* first;
  size_t count;
  const CommandRow* begin() const { return first; }
  const CommandRow* end() const { return first + count; }
};
CommandList commands();

// The row of a command (every Command has one).
const CommandRow& commandRow(Command command);

}  // namespace hanverto
