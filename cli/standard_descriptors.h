#pragma once
// Standard input, output and error closed at start (`2>&-`, `<&-`): the next file the program
// opens would take their number, so the loss count would be written into OUT, or OUT read back as
// input. Each closed one gets /dev/null in the direction it is not used in (written-only for
// standard input, read-only for the others), so that using it fails as using a closed one does,
// with "Bad file descriptor", and no file of ours is ever mistaken for it.

namespace hanverto::cli {

// Call first, before anything opens a file. Returns false when /dev/null cannot be opened (the
// program must then stop: it cannot tell its own files from the standard streams).
bool occupyClosedStandardDescriptors();

}  // namespace hanverto::cli
