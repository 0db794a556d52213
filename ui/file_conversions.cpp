/*
 * Builds the list of conversions to offer and works out which encodings each one reads and writes.
 * requestFor() turns a list entry and a chosen source into a request, and inputCodePage() and
 * outputCodePage() resolve that request against the command's table row. sourceEncodings() takes
 * the same path to find the one source of a command whose input is fixed. The list is built once
 * and shared by reference.
 */
#include "ui/file_conversions.h"

#include "cli/script_text_converter.h"
#include "conversion/encodings.h"

namespace hanverto {

const std::vector<FileConversion>& fileConversions() {
  static const std::vector<FileConversion> list = [] {
    std::vector<FileConversion> rows;
    for (const CommandRow& row : commands()) {
      // Commands without a caption are left out of the list.
      if (row.caption != nullptr) rows.push_back({QString::fromUtf8(row.caption), row.command});
    }
    // Both entries share one command and differ only in target, so the command alone does not
    // identify an entry.
    rows.push_back({QStringLiteral("转为 UTF-8"), Command::Transcode, kCodePageUtf8});
    rows.push_back({QStringLiteral("转为 GB18030"), Command::Transcode, kCodePageGb18030});
    return rows;
  }();
  return list;
}

std::vector<unsigned> sourceEncodings(const FileConversion& conversion) {
  const std::vector<unsigned> chinese = {kCodePageGbk,       kCodePageGb18030, kCodePageBig5,
                                         kCodePageBig5Hkscs, kCodePageUtf16,   kCodePageUtf8};
  if (conversion.command == Command::Transcode) return chinese;
  if (commandRow(conversion.command).from == kNoCodePage) {
    std::vector<unsigned> both;
    for (unsigned codePage : chinese) {
      // GBK is kept whatever the converter reports; the others must be encodings it can change
      // script in.
      if (codePage == kCodePageGbk || cli::isScriptTextEncoding(codePage)) both.push_back(codePage);
    }
    return both;
  }
  // The GBK argument is only a filler, since requestFor() ignores the source for these commands.
  return {inputCodePage(requestFor(conversion, kCodePageGbk))};
}

cli::ConversionRequest requestFor(const FileConversion& conversion, unsigned source) {
  cli::ConversionRequest request;
  request.command = conversion.command;
  request.gbCodePage = kCodePageGbk;
  request.textEncoding = kCodePageGbk;
  if (conversion.command == Command::Transcode) {
    request.from = source;
    request.to = conversion.target;
  } else if (commandRow(conversion.command).from == kNoCodePage) {
    request.textEncoding = source;  // the script changes in the text's own encoding
  }
  return request;
}

namespace {

// Special markers are replaced from the request; any other value is already a code page and is
// returned as it is.
unsigned sideCodePage(unsigned side, const cli::ConversionRequest& request, unsigned chosen) {
  if (side == kNoCodePage) return request.textEncoding;  // the script changes in place
  if (side == kGbSideCodePage) return request.gbCodePage;
  if (side == kChosenCodePage) return chosen;
  return side;
}

}  // namespace

unsigned inputCodePage(const cli::ConversionRequest& request) {
  return sideCodePage(commandRow(request.command).from, request, request.from);
}

unsigned outputCodePage(const cli::ConversionRequest& request) {
  return sideCodePage(commandRow(request.command).to, request, request.to);
}

QString encodingName(unsigned codePage) {
  const Encoding* encoding = findEncoding(codePage);
  // A code page not in the table is shown as its decimal number.
  return encoding ? QString::fromLatin1(encoding->name) : QString::number(codePage);
}

}  // namespace hanverto
