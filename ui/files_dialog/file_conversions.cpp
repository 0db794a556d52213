/*
 * Turns a conversion row, a source encoding and a wording into the request the engine runs, and
 * works back from a request to the code pages it reads and writes. What a row may do hangs on its
 * command's entry in the command table: a `from` of kNoCodePage marks a script change within the
 * text's own encoding. Transcode is tested before that entry is consulted, because its code pages
 * come from the row and the chosen source. The lists of rows and wordings are built on first use
 * and then shared.
 */
#include "ui/files_dialog/file_conversions.h"

#include "files/script_text_converter.h"
#include "conversion/encodings.h"

namespace hanverto {

const std::vector<FileConversion>& fileConversions() {
  static const std::vector<FileConversion> list = [] {
    std::vector<FileConversion> rows;
    for (const CommandRow& row : commands()) {
      // A command with no caption in the table gets no row, so the list can be shorter than the
      // command table. These rows leave `target` at 0.
      if (row.caption != nullptr) rows.push_back({QString::fromUtf8(row.caption), row.command});
    }
    rows.push_back({QStringLiteral("转为 UTF-8"), Command::Transcode, kCodePageUtf8});
    rows.push_back({QStringLiteral("转为 GB18030"), Command::Transcode, kCodePageGb18030});
    return rows;
  }();
  return list;
}

std::vector<unsigned> sourceEncodings(const FileConversion& conversion) {
  const std::vector<unsigned> chinese = {kCodePageGbk,       kCodePageGb18030, kCodePageBig5,
                                         kCodePageBig5Hkscs, kCodePageUtf16,   kCodePageUtf8};
  if (conversion.command == Command::Transcode) {
    std::vector<unsigned> any = {kDetectedEncoding};
    any.insert(any.end(), chinese.begin(), chinese.end());
    return any;
  }
  // Detection stands first and so is the default. GBK is let in by name, next to what
  // isScriptTextEncoding accepts, and the order of `chinese` is kept.
  if (commandRow(conversion.command).from == kNoCodePage) {
    std::vector<unsigned> both = {kDetectedEncoding};
    for (unsigned codePage : chinese) {
      if (codePage == kCodePageGbk || files::isScriptTextEncoding(codePage)) both.push_back(codePage);
    }
    return both;
  }
  // A command with a fixed input has one choice, found by making a request and asking what it
  // reads. The GBK passed here has no effect: requestFor looks at `source` just for Transcode and
  // script changes.
  return {inputCodePage(requestFor(conversion, kCodePageGbk))};
}

const std::vector<FileWording>& fileWordings() {
  static const std::vector<FileWording> list = {
      {QStringLiteral("台湾字形，不换用词"), WordingRegion::Taiwan, false},
      {QStringLiteral("台湾字形和用词"), WordingRegion::Taiwan, true},
      {QStringLiteral("香港字形"), WordingRegion::HongKong, false},
      {QStringLiteral("香港字形和用词"), WordingRegion::HongKong, true},
  };
  return list;
}

bool takesWording(const FileConversion& conversion, unsigned source) {
  return conversion.command != Command::Transcode &&
         commandRow(conversion.command).from == kNoCodePage && source != kDetectedEncoding &&
         files::isScriptTextEncoding(source);
}

files::ConversionRequest requestFor(const FileConversion& conversion, unsigned source,
                                  const FileWording* wording) {
  files::ConversionRequest request;
  request.command = conversion.command;
  request.gbCodePage = kCodePageGbk;
  request.textEncoding = kCodePageGbk;
  if (conversion.command == Command::Transcode) {
    // Detected: the engine takes each file's encoding from the detector instead.
    request.from = source == kDetectedEncoding ? kCodePageUtf8 : source;
    request.to = conversion.target;
  } else if (commandRow(conversion.command).from == kNoCodePage) {
    // The script changes in the text's own encoding; detected, GBK until the engine knows it.
    request.textEncoding = source == kDetectedEncoding ? kCodePageGbk : source;
    // A wording that does not apply is dropped without an error, so a caller may pass one with a
    // source that cannot take it.
    if (wording != nullptr && takesWording(conversion, source)) {
      const bool toTraditional = commandRow(conversion.command).before == ScriptStep::ToTraditional;
      request.wording = wordingTableFor(toTraditional, wording->region, wording->phrases);
    }
  }
  return request;
}

namespace {

// Resolves one side of a command's table entry: the three markers are looked up in the request,
// and another value is already a code page. With a request made by requestFor, a side of
// kGbSideCodePage gives 936.
unsigned sideCodePage(unsigned side, const files::ConversionRequest& request, unsigned chosen) {
  if (side == kNoCodePage) return request.textEncoding;  // the script changes in place
  if (side == kGbSideCodePage) return request.gbCodePage;
  if (side == kChosenCodePage) return chosen;
  return side;
}

}  // namespace

unsigned inputCodePage(const files::ConversionRequest& request) {
  return sideCodePage(commandRow(request.command).from, request, request.from);
}

unsigned outputCodePage(const files::ConversionRequest& request) {
  return sideCodePage(commandRow(request.command).to, request, request.to);
}

// Zero has to be caught before the lookup, as it stands for detection and not for a code page. A
// number findEncoding does not know is shown as its digits.
QString encodingName(unsigned codePage) {
  if (codePage == kDetectedEncoding) return QStringLiteral("自动检测");
  const Encoding* encoding = findEncoding(codePage);
  return encoding ? QString::fromLatin1(encoding->name) : QString::number(codePage);
}

}  // namespace hanverto
