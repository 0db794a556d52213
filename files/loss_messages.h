#pragma once
// What the messages say about characters that did not come through a conversion: the lines that
// count them, and the --strict error that points at the first. Shared by the run over one output
// and the run over many files.

#include <string>
#include <vector>

#include "files/stream_converter.h"

namespace hanverto::files {

// How messages name an encoding: the table code pages by their Windows number, as users of
// Windows know them ("code page 936"); the others by the name users know them by (UTF-8,
// UTF-16LE, BIG5-HKSCS), never by a number of the registry's own; GB 18030 by both.
std::string codePageText(unsigned number);

// The --strict error for the first loss of a text, whichever kind comes first.
std::string strictFailureText(const std::string& name, const StreamConverter& c);

// One line per kind of loss in the text `name`, none when nothing was lost. `copied`: the text
// was copied as it was (already in the target), invalid input included.
std::vector<std::string> lossLines(const std::string& name, const StreamConverter& c,
                                   bool dropLacking, bool copied = false);

}  // namespace hanverto::files
