// The whole-buffer conversions of hanverto.h and their bounds: between encodings, of script, the
// six commands (job.h runs them all).

#include "library/job.h"

using namespace hanverto::library;

namespace {

// Checks the buffers against the job's bound and converts.
int convert(const Job& job, const void* src, size_t srcLength, void* dst, size_t dstCapacity,
            hanverto_result* result) {
  // A null pointer is accepted only with a length of zero, so an empty text needs no source
  // buffer.
  if ((src == nullptr && srcLength != 0) || (dst == nullptr && dstCapacity != 0))
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  // convertWhole is not told the capacity and writes to dst unchecked, so this comparison is what
  // keeps it inside the buffer. It asks for the worst case, not the size the text will really
  // take: a target of "UTF-16" needs room for its 2-byte mark even when the text is empty.
  if (dstCapacity < wholeBound(job, srcLength)) return HANVERTO_ERROR_OUTPUT_TOO_SMALL;
  return convertWhole(job, static_cast<const char*>(src), srcLength, static_cast<char*>(dst),
                      result);
}

// The status of a call; the result of one that failed before converting is cleared (a loss
// fills it itself).
int outcome(int status, hanverto_result* result) {
  // With these three statuses convertWhole has already filled the result, and a loss needs its
  // counts and offset kept. After the others, such as HANVERTO_ERROR_OUTPUT_TOO_SMALL, the caller
  // would otherwise read stale counts.
  const bool filled = status == HANVERTO_OK || status == HANVERTO_ERROR_INVALID_INPUT ||
                      status == HANVERTO_ERROR_UNMAPPABLE;
  if (!filled) fillResult(result, 0, 0, Losses{});
  return status;
}

}  // namespace

extern "C" {

HANVERTO_API size_t hanverto_convert_bound(const hanverto_encoding* from,
                                           const hanverto_encoding* to, size_t length) {
  Job job;
  // The flags are left at 0 because wholeBound reads none of what they set, so one bound serves
  // them all. A job that cannot be made gives 0, and hanverto_convert then returns the reason.
  return guarded([&] { return makeConvertJob(from, to, 0, job); }) == HANVERTO_OK
             ? wholeBound(job, length)
             : 0;
}

HANVERTO_API int hanverto_convert(const hanverto_encoding* from, const hanverto_encoding* to,
                                  unsigned flags, const void* src, size_t src_length, void* dst,
                                  size_t dst_capacity, hanverto_result* result) {
  const int status = guarded([&]() -> int {
    Job job;
    // The job is made before the buffers are checked, so a bad handle or flag is reported ahead of
    // a dst that is too small.
    const int made = makeConvertJob(from, to, flags, job);
    return made != HANVERTO_OK ? made : convert(job, src, src_length, dst, dst_capacity, result);
  });
  return outcome(status, result);
}

HANVERTO_API size_t hanverto_script_bound(const hanverto_encoding* encoding, int target,
                                          int region, unsigned flags, size_t length) {
  Job job;
  // Region and flags count here: they choose the wording table, whose growth multiplies the
  // length. With a growth of 2, 10 input bytes are bounded as 20 units before encoding. Pass the
  // same values to hanverto_script_convert.
  return guarded([&] { return makeScriptJob(encoding, target, region, flags, job); }) ==
                 HANVERTO_OK
             ? wholeBound(job, length)
             : 0;
}

HANVERTO_API int hanverto_script_convert(const hanverto_encoding* encoding, int target,
                                         int region, unsigned flags, const void* src,
                                         size_t src_length, void* dst, size_t dst_capacity,
                                         hanverto_result* result) {
  const int status = guarded([&]() -> int {
    Job job;
    // GBK text is unsupported when region and flags select a wording table; without one it is
    // mapped byte for byte and needs exactly src_length bytes.
    const int made = makeScriptJob(encoding, target, region, flags, job);
    return made != HANVERTO_OK ? made : convert(job, src, src_length, dst, dst_capacity, result);
  });
  return outcome(status, result);
}

HANVERTO_API size_t hanverto_command_bound(int command, const hanverto_encoding* gb,
                                           size_t length) {
  Job job;
  // A gb given to a command without a GB side makes the job fail, so the bound is 0.
  return guarded([&] { return makeCommandJob(command, gb, 0, job); }) == HANVERTO_OK
             ? wholeBound(job, length)
             : 0;
}

HANVERTO_API int hanverto_command_convert(int command, const hanverto_encoding* gb,
                                          unsigned flags, const void* src, size_t src_length,
                                          void* dst, size_t dst_capacity,
                                          hanverto_result* result) {
  const int status = guarded([&]() -> int {
    Job job;
    const int made = makeCommandJob(command, gb, flags, job);
    return made != HANVERTO_OK ? made : convert(job, src, src_length, dst, dst_capacity, result);
  });
  return outcome(status, result);
}

HANVERTO_API const char* hanverto_command_name(int command) {
  Job job;
  // Making a job serves as the range check and turns the public number into the internal command
  // that commandRow takes. Thus -1 and HANVERTO_COMMAND_COUNT both give null.
  return makeCommandJob(command, nullptr, 0, job) == HANVERTO_OK
             ? hanverto::commandRow(job.request.command).name
             : nullptr;
}

HANVERTO_API const char* hanverto_command_caption(int command) {
  Job job;
  return makeCommandJob(command, nullptr, 0, job) == HANVERTO_OK
             ? hanverto::commandRow(job.request.command).caption
             : nullptr;
}

}  // extern "C"
