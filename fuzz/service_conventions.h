#pragma once
// The calling conventions that MultiByteToWideChar, WideCharToMultiByte and LCMapStringA share,
// checked on one source at every kind of capacity.

#include <string>

#include "fuzz_support.h"

namespace hanverto::fuzz {

// call(dst, capacity) runs the service on a fixed source. Checks, for capacity 0 (a measuring call
// with no destination, and one with a destination that must not be touched), a capacity one short
// of the measured size, the exact size, a roomier one and `fuzzedCapacity`:
// - a measuring call returns the size that a call with room writes;
// - a call with room writes that many elements and not one past them;
// - a call short of room returns 0 (it may have written inside the capacity, never past it: the
//   destination is an exact-size allocation, so ASan sees any write beyond);
// - every successful call writes the same elements.
// Returns those elements, or an empty string when the measuring call fails (then every call must
// fail).
template <typename T, typename Call>
std::basic_string<T> checkServiceCapacities(size_t fuzzedCapacity, Call call) {
  const int measured = call(nullptr, 0);
  FUZZ_CHECK(measured >= 0, "a service never returns a negative count");
  const size_t needed = static_cast<size_t>(measured);
  {
    GuardedOutput<T> untouched(0);
    FUZZ_CHECK(call(untouched.data(), 0) == measured,
               "capacity 0 measures even when a destination is given");
  }
  std::basic_string<T> result;
  bool haveResult = false;
  const size_t capacities[] = {needed > 0 ? needed - 1 : 0, needed, needed + 7, fuzzedCapacity};
  for (size_t capacity : capacities) {
    if (capacity == 0) continue;
    GuardedOutput<T> out(capacity);
    const int written = call(out.data(), static_cast<int>(capacity));
    if (needed == 0) {
      FUZZ_CHECK(written == 0, "a call whose measuring call fails fails too");
      FUZZ_CHECK(!out.writesBeyond(0), "a failing call writes nothing");
      continue;
    }
    if (capacity < needed) {
      FUZZ_CHECK(written == 0, "a destination too small for the whole result fails the call");
      continue;
    }
    FUZZ_CHECK(written == measured, "a call with room writes the measured count");
    FUZZ_CHECK(!out.writesBeyond(needed), "no element written past the returned count");
    const std::basic_string<T> text = out.prefix(needed);
    FUZZ_CHECK(!haveResult || text == result, "the result does not depend on the capacity");
    result = text;
    haveResult = true;
  }
  return result;
}

}  // namespace hanverto::fuzz
