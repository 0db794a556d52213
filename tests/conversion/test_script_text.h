#pragma once
// Test text for the script-mapping tests: cases are written in UTF-8 and turned into GB (936) or
// Big5 (950) bytes by ICU, an oracle independent of the tables under test.

#include <unicode/ucnv.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace hanverto::test {

inline std::string icuConvert(const char* to, const char* from, const std::string& text) {
  UErrorCode error = U_ZERO_ERROR;
  std::string out(text.size() * 4 + 8, '\0');
  const int32_t written = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()),
                                       text.data(), static_cast<int32_t>(text.size()), &error);
  if (U_FAILURE(error)) throw std::runtime_error(std::string("ICU: ") + u_errorName(error));
  out.resize(static_cast<size_t>(written));
  return out;
}

// UTF-8 -> GB bytes.
inline std::string gb(const std::string& utf8) {
  return icuConvert("windows-936-2000", "UTF-8", utf8);
}
// GB bytes -> UTF-8, for readable failure messages.
inline std::string utf8FromGb(const std::string& gbText) {
  return icuConvert("UTF-8", "windows-936-2000", gbText);
}

// True when code page `name` holds the character of the 2-byte code `code` of code page 936,
// checked by a strict round trip through ICU (no substitution, no fallback).
inline bool holds(const char* name, unsigned gbCode) {
  const char bytes[2] = {static_cast<char>(gbCode >> 8), static_cast<char>(gbCode & 0xFF)};
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> gbk(ucnv_open("windows-936-2000", &error),
                                                         ucnv_close);
  std::unique_ptr<UConverter, void (*)(UConverter*)> other(ucnv_open(name, &error), ucnv_close);
  ucnv_setToUCallBack(gbk.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  ucnv_setFromUCallBack(other.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  UChar unit[4];
  const int32_t units = ucnv_toUChars(gbk.get(), unit, 4, bytes, 2, &error);
  if (U_FAILURE(error) || units != 1) return false;
  char out[8];
  const int32_t len = ucnv_fromUChars(other.get(), out, 8, unit, 1, &error);
  if (U_FAILURE(error) || len < 1 || len > 2) return false;
  // Round trip back: a fallback mapping would not give the same character.
  UErrorCode backError = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> back(ucnv_open(name, &backError), ucnv_close);
  ucnv_setToUCallBack(back.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &backError);
  UChar again[4];
  const int32_t againUnits = ucnv_toUChars(back.get(), again, 4, out, len, &backError);
  return U_SUCCESS(backError) && againUnits == 1 && again[0] == unit[0];
}

}  // namespace hanverto::test
