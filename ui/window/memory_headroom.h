#pragma once
// Asking for memory before the toolkit takes it. Filling a document, or making a copy of a
// selection, allocates as it goes; the toolkit does not survive running out of memory halfway
// (it leaves a damaged document or crashes). So the window first asks the allocator for the
// memory such a step takes, and reports running out before anything has changed.

#include <QStringView>
#include <QtGlobal>
#include <cstddef>

namespace hanverto {

// Throws std::bad_alloc unless `bytes`, and room to spare beyond them, can be allocated now
// (asked of operator new, which is where the tests fail allocations on demand).
void requireMemory(size_t bytes);

// About what a document takes at its peak while it is filled with `units` UTF-16 units in
// `lines` lines: its text buffer as it grows (up to three times the text while it is copied to a
// larger one) and the records of each line (measured: about 200 bytes a line).
size_t documentPeakBytes(qsizetype units, qsizetype lines);

// The same for a document filled with `text`, whose every CR, LF, U+2028 and U+2029 may start a
// line (CR LF counts twice: an estimate from above).
size_t documentPeakBytes(QStringView text);

}  // namespace hanverto
