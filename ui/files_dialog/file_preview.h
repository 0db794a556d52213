#pragma once
// The first lines of a file before and after a conversion, as the files dialog previews them: the
// start of the file is converted by the same code as the whole file (files/stream_converter.h), and
// both texts are shown decoded from the encodings they are in.

#include <QString>
#include <string>

#include "files/stream_converter.h"

namespace hanverto {

struct FilePreview {
  QString before;
  QString after;
  QString problem;  // why there is nothing to show (the file cannot be read, ...), else empty
};

// How much of a file's start is read for a preview.
constexpr size_t kPreviewBytes = 16 * 1024;

// Reads the start of the regular file at `path` (a link only with `followLinks`) and converts it.
FilePreview previewFile(const std::string& path, const files::ConversionRequest& request,
                        int lines = 20, bool followLinks = false);

// A file already converted: the start of the text it was read from (`before`, the backup in
// place), in `beforeCodePage`, and of the text written (`after`), in `afterCodePage`.
FilePreview previewConverted(const std::string& before, unsigned beforeCodePage,
                             const std::string& after, unsigned afterCodePage, int lines = 20,
                             bool followLinks = false);

// The same for a file's start already read; `whole` when it is the entire file. Only whole lines
// are converted of a start that is not the whole file, so no character is cut in two.
FilePreview previewText(std::string start, bool whole, const files::ConversionRequest& request,
                        int lines);

}  // namespace hanverto
