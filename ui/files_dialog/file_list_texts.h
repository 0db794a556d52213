#pragma once
// What the files dialog's list says about a file: its name as the command line writes it, and
// the engine's reasons for skipping or failing a file, short and in Chinese, without the path
// the list already shows.

#include <QString>
#include <string>

#include "files/batch/batch_conversion.h"

namespace hanverto {

// A path or name as the command line writes it (files/escaped_text.h): UTF-8 as it is, bytes that
// form no UTF-8 character and control characters as \xHH escapes, so two names that are not
// UTF-8 never look alike.
QString displayedPath(const std::string& path);

// Where the list names a file: the name given when it was named itself, else the folder given
// and the folders below it down to the file, as under an output folder (PlannedFile::mirror).
QString listedName(const files::PlannedFile& file);

// The engine's `reason` about the file at `path` (skipped or failed), short and in Chinese: the
// path in front is left out, the system's and the engine's wordings are translated; a reason
// not known here keeps its own words.
QString shortReason(const std::string& reason, const std::string& path);

// The result column for an outcome; `dryRun` for the check that writes nothing.
QString outcomeText(files::FileResult::Outcome outcome, bool dryRun);

// Why a planned file is not converted (links, devices, names that cannot be looked at).
QString plannedText(const files::PlannedFile& file);

}  // namespace hanverto
