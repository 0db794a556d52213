/*
 * hanverto.h -- the C interface of libhanverto, the converter of Chinese text.
 *
 * What it does: converts text between encodings (the Windows code pages of the registry, UTF-8,
 * UTF-16, GB 18030, Big5-HKSCS), between Simplified and Traditional characters with regional
 * wording, detects the encoding of a buffer, and runs the six commands of the Hanverto window.
 *
 * Conventions, which every function below keeps:
 *
 *  - C99, usable from C++ (extern "C"); no C++ type or exception crosses this interface.
 *  - Status: functions that can fail return an int, HANVERTO_OK (0) or one of the
 *    hanverto_status codes; hanverto_status_message() names each. A failing call writes no
 *    output (the out buffer's pos and the result's `written` say so) and leaves a stream as it
 *    was, except where its contract says otherwise.
 *  - Sizes: every size is in bytes, except for the *_utf16 functions, whose sizes count UTF-16
 *    code units (uint16_t, in the machine's byte order). Pointers may be NULL only where the size
 *    beside them is 0, or where the contract says so.
 *  - Output: always into buffers the caller provides and owns. A *_bound() function gives the room
 *    that always suffices for a given input; a call given less room than that bound fails with
 *    HANVERTO_ERROR_OUTPUT_TOO_SMALL before doing anything, so there is never an "output full"
 *    halfway. The bytes written never exceed the bound, and nothing is written past the room
 *    given. Whole-buffer calls allocate nothing on the usual path (input that converts without
 *    loss); calls that meet a loss, and streams, use memory of their own, which they free.
 *  - Objects: opaque handles (hanverto_stream) are created and freed in pairs by their
 *    hanverto_*_create / hanverto_stream_free functions. Encodings (hanverto_encoding) and every
 *    string this library returns are static: never freed, valid for the life of the process.
 *  - Threads: the library has no global state that calls change. Any function may be called from
 *    any thread at once with any other, with one rule: a hanverto_stream belongs to one thread at
 *    a time (hand it over with the usual synchronisation). The tables are shared, read-only; those
 *    built on first use are built once, safely, whichever thread comes first.
 *  - Nothing lost: a character that cannot be converted is replaced, left out or stops the call,
 *    as the caller's options say, and is always counted (hanverto_result).
 *
 * Link: pkg-config --cflags --libs hanverto, or in CMake find_package(Hanverto) and the target
 * Hanverto::hanverto. A C++ interface over this one (RAII, std::string_view) is hanverto.hpp.
 */
#ifndef HANVERTO_H
#define HANVERTO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(HANVERTO_BUILDING_LIBRARY) && defined(__GNUC__)
#define HANVERTO_API __attribute__((visibility("default")))
#else
#define HANVERTO_API
#endif

/* ============================================================================================
 * Version
 * ============================================================================================ */

#define HANVERTO_VERSION_MAJOR 1
#define HANVERTO_VERSION_MINOR 0
#define HANVERTO_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH: 10000 for 1.0.0. */
#define HANVERTO_VERSION_NUMBER \
  (HANVERTO_VERSION_MAJOR * 10000 + HANVERTO_VERSION_MINOR * 100 + HANVERTO_VERSION_PATCH)
#define HANVERTO_VERSION_STRING "1.0.0"

/* The version of the library loaded at run time, which may be newer than the header compiled
 * against (same major version: the same SONAME, libhanverto.so.1). */
HANVERTO_API unsigned hanverto_version_number(void); /* as HANVERTO_VERSION_NUMBER */
HANVERTO_API const char* hanverto_version_string(void); /* "1.0.0"; static */

/* ============================================================================================
 * Status codes
 * ============================================================================================ */

typedef enum hanverto_status {
  HANVERTO_OK = 0,
  /* A NULL pointer with a size that is not 0, an unknown enum value, contradicting flags. */
  HANVERTO_ERROR_INVALID_ARGUMENT = 1,
  /* The output room given is below the call's *_bound(); nothing was done. */
  HANVERTO_ERROR_OUTPUT_TOO_SMALL = 2,
  /* HANVERTO_STRICT (or a command that refuses ill-formed input): input bytes that form no
   * character of the source encoding. The result's first_loss says where. */
  HANVERTO_ERROR_INVALID_INPUT = 3,
  /* HANVERTO_STRICT: a character the target encoding lacks. The result's first_loss says where. */
  HANVERTO_ERROR_UNMAPPABLE = 4,
  /* The operation does not exist for these encodings: a script conversion of text in an encoding
   * that cannot hold both scripts, regional wording of GBK text (words change length, which GBK's
   * byte-for-byte mapping cannot). */
  HANVERTO_ERROR_UNSUPPORTED = 5,
  /* Memory for a stream or for the slow path of a lossy conversion could not be had. */
  HANVERTO_ERROR_OUT_OF_MEMORY = 6,
  /* A stream that stopped on HANVERTO_ERROR_INVALID_INPUT or _UNMAPPABLE was fed again before
   * hanverto_stream_reset(). */
  HANVERTO_ERROR_STREAM_STOPPED = 7
} hanverto_status;

/* An English sentence for a status code ("ok" for HANVERTO_OK, "unknown status" for a value that
 * is none of them). Static. */
HANVERTO_API const char* hanverto_status_message(int status);

/* ============================================================================================
 * Encodings
 * ============================================================================================ */

/* An encoding of the registry. Opaque and static: compare pointers to compare encodings. */
typedef struct hanverto_encoding hanverto_encoding;

/* How many encodings the library supports, and the one at index 0 .. count-1 (in order of their
 * Windows code-page number; NULL for an index out of range). The list grows between versions:
 * never hard-code its length or order. */
HANVERTO_API size_t hanverto_encoding_count(void);
HANVERTO_API const hanverto_encoding* hanverto_encoding_at(size_t index);

/* The encoding with this name, case-insensitive, among every name it goes by: its preferred name
 * ("GBK"), its aliases ("gb2312", "cp936", "utf8", "big5-hkscs", ...), its Windows number alone
 * or after "cp" or "windows-" ("936", "cp936", "windows-936"). `name` need not end in a zero byte:
 * its length is `length`. NULL when no encoding has the name. */
HANVERTO_API const hanverto_encoding* hanverto_encoding_find(const char* name, size_t length);

/* The encoding with this Windows code-page number (936, 950, 65001, 54936, 1200, ...), or NULL.
 * "UTF-16" (its byte order chosen by a byte-order mark) and Big5-HKSCS have numbers above
 * 0xFFFF, which hanverto_encoding_number() gives. */
HANVERTO_API const hanverto_encoding* hanverto_encoding_from_number(unsigned number);

/* The encoding's preferred name ("UTF-8", "GBK", "Big5", ...), its other names separated by
 * single spaces ("" when none), its number, and the most bytes one character takes in it
 * (1, 2, 4). All static. `encoding` must not be NULL. */
HANVERTO_API const char* hanverto_encoding_name(const hanverto_encoding* encoding);
HANVERTO_API const char* hanverto_encoding_aliases(const hanverto_encoding* encoding);
HANVERTO_API unsigned hanverto_encoding_number(const hanverto_encoding* encoding);
HANVERTO_API unsigned hanverto_encoding_max_bytes_per_char(const hanverto_encoding* encoding);

/* 1 when text in the encoding can be converted between Simplified and Traditional
 * (hanverto_script_*): UTF-8, UTF-16 (LE, BE, or by mark), GB 18030 and GBK; else 0. */
HANVERTO_API int hanverto_encoding_holds_both_scripts(const hanverto_encoding* encoding);

/* ============================================================================================
 * Options and results, shared by every conversion
 * ============================================================================================ */

/* What becomes of a character that cannot be converted: input bytes that form no character of
 * the source encoding ("invalid input"), or a character the target encoding lacks
 * ("unmappable"). Exactly one of the first three; 0 is HANVERTO_REPLACE. */
/* Invalid input becomes U+FFFD, and '?' in a target without U+FFFD; an unmappable character
 * becomes '?'. What `hanverto-convert` does by default. */
#define HANVERTO_REPLACE 0u
/* The first loss of either kind stops the call with HANVERTO_ERROR_INVALID_INPUT or
 * HANVERTO_ERROR_UNMAPPABLE, writing nothing; the result's first_loss says where. */
#define HANVERTO_STRICT 1u
/* An unmappable character is left out (still counted); invalid input still becomes U+FFFD or
 * '?', so that a reader can see where it was. `hanverto-convert -c`. */
#define HANVERTO_LEAVE_OUT 2u
/* Other flags, combined with one of the above by `|`: */
/* "UTF-16" as target writes no byte-order mark (by default the output of a non-empty text
 * starts with FF FE): for output that continues another text's. */
#define HANVERTO_NO_BYTE_ORDER_MARK 4u
/* Script conversions: regional words too (mainland 软件 <-> Taiwan 軟體; with
 * HANVERTO_REGION_HONG_KONG Hong Kong words). Not for GBK text. */
#define HANVERTO_PHRASES 8u

/* An offset that is no offset: first_loss when nothing was lost. */
#define HANVERTO_NO_LOSS ((size_t)-1)

/* What a conversion did. For a stream, the totals of the text so far (since create, reset or the
 * last finish), offsets counted from the start of the text. */
typedef struct hanverto_result {
  size_t read;       /* input consumed: all of it on success (a stream holds back internally
                      * what it cannot decide yet, and counts it as read); on a strict stop,
                      * first_loss, the input before the loss that converts without one */
  size_t written;    /* output written: on failure, 0 (whole calls) or what earlier calls wrote
                      * (streams) */
  size_t lost;       /* characters that did not come through: invalid + unmappable */
  size_t invalid;    /* pieces of invalid input, each one replacement */
  size_t unmappable; /* characters the target lacks */
  size_t first_loss; /* input offset where the first lost piece or character starts;
                      * HANVERTO_NO_LOSS when lost == 0 */
  size_t first_loss_length; /* its length in input bytes (units for *_utf16), 0 when none */
} hanverto_result;

/* ============================================================================================
 * Whole-buffer conversion between two encodings
 * ============================================================================================
 *
 * As `hanverto-convert transcode -f FROM -t TO` converts a whole file, byte for byte:
 *  - a byte-order mark at the start of UTF-8 or UTF-16 input marks the encoding and is dropped;
 *    for "UTF-16" it chooses the byte order (little-endian without one);
 *  - "UTF-16" as target writes little-endian after the mark FF FE (see
 *    HANVERTO_NO_BYTE_ORDER_MARK); UTF-16LE and UTF-16BE write no mark;
 *  - round-trip mappings only, never a "best fit".
 */

/* The output room that always suffices for converting `length` input bytes from `from` to `to`
 * (with any options), by hanverto_convert() or by one hanverto_stream_feed() of a converter
 * plus what it holds back. 0 when either encoding is NULL; SIZE_MAX when the bound overflows. */
HANVERTO_API size_t hanverto_convert_bound(const hanverto_encoding* from,
                                           const hanverto_encoding* to, size_t length);

/* Converts src[0..src_length) from `from` to `to` into dst, which must hold
 * dst_capacity >= hanverto_convert_bound(from, to, src_length) bytes. `flags`: one of
 * HANVERTO_REPLACE / _STRICT / _LEAVE_OUT, with HANVERTO_NO_BYTE_ORDER_MARK. `result` (may be
 * NULL) gets what was done; on HANVERTO_OK, result->read == src_length. src and dst must not
 * overlap. Errors: INVALID_ARGUMENT, OUTPUT_TOO_SMALL, INVALID_INPUT and UNMAPPABLE (strict),
 * OUT_OF_MEMORY. */
HANVERTO_API int hanverto_convert(const hanverto_encoding* from, const hanverto_encoding* to,
                                  unsigned flags, const void* src, size_t src_length, void* dst,
                                  size_t dst_capacity, hanverto_result* result);

/* ============================================================================================
 * Streams: the same conversions for text that arrives in pieces
 * ============================================================================================
 *
 * A stream converts one text fed in pieces of any size, split anywhere (inside a character,
 * inside a byte-order mark): the concatenation of everything its feeds and its finish write is
 * byte for byte what the whole-buffer call writes for the concatenated input, and the totals
 * after finish equal its result. A stream holds back input it cannot decide yet (a cut
 * character, the context a Simplified/Traditional choice or a word depends on: a few dozen
 * characters at most), so its memory stays bounded by the largest piece plus a little.
 *
 *   hanverto_stream* s = NULL;
 *   hanverto_stream_create_convert(from, to, HANVERTO_REPLACE, &s);
 *   while (reading) {
 *     hanverto_in_buffer in = {chunk, chunk_length, 0};
 *     hanverto_out_buffer out = {buffer, hanverto_stream_bound(s, chunk_length), 0};
 *     hanverto_stream_feed(s, &in, &out, NULL);     // then write buffer[0..out.pos)
 *   }
 *   hanverto_out_buffer out = {buffer, hanverto_stream_bound(s, 0), 0};
 *   hanverto_stream_finish(s, &out, &totals);
 *   hanverto_stream_free(s);
 */

typedef struct hanverto_stream hanverto_stream;

/* Input: src[pos..size) is what is left to read; a call advances pos. */
typedef struct hanverto_in_buffer {
  const void* src;
  size_t size;
  size_t pos;
} hanverto_in_buffer;

/* Output: dst[pos..size) is the room left; a call writes there and advances pos. */
typedef struct hanverto_out_buffer {
  void* dst;
  size_t size;
  size_t pos;
} hanverto_out_buffer;

/* Creates a stream converting from `from` to `to` with `flags` as hanverto_convert(), and stores
 * it in *stream (NULL on failure). Free it with hanverto_stream_free(). Errors:
 * INVALID_ARGUMENT, OUT_OF_MEMORY. */
HANVERTO_API int hanverto_stream_create_convert(const hanverto_encoding* from,
                                                const hanverto_encoding* to, unsigned flags,
                                                hanverto_stream** stream);

/* Frees a stream and everything it holds; NULL is allowed and does nothing. */
HANVERTO_API void hanverto_stream_free(hanverto_stream* stream);

/* The output room that always suffices for the next hanverto_stream_feed() of `length` input
 * bytes (what the stream holds back included); hanverto_stream_bound(stream, 0) suffices for
 * hanverto_stream_finish(). Always bytes: UTF-16 text streams as bytes in UTF-16LE or UTF-16BE
 * (UTF-16LE is the machine's own order on x86 and WebAssembly). */
HANVERTO_API size_t hanverto_stream_bound(const hanverto_stream* stream, size_t length);

/* Converts in->src[in->pos..in->size), the next piece of the text, all of it: writes what can be
 * decided to out->dst + out->pos, which must have room for
 * hanverto_stream_bound(stream, in->size - in->pos) bytes, and advances in->pos to in->size and
 * out->pos past what it wrote. `totals` (may be NULL) gets the text's totals so far.
 * On HANVERTO_ERROR_INVALID_INPUT or _UNMAPPABLE (strict streams), nothing of this piece is
 * written, in->pos and out->pos are left as they were, totals->first_loss says where in the text
 * the loss starts, and the stream stops: feeds and finish fail with
 * HANVERTO_ERROR_STREAM_STOPPED until hanverto_stream_reset(). Other errors: INVALID_ARGUMENT,
 * OUTPUT_TOO_SMALL, OUT_OF_MEMORY, which leave the stream as it was. */
HANVERTO_API int hanverto_stream_feed(hanverto_stream* stream, hanverto_in_buffer* in,
                                      hanverto_out_buffer* out, hanverto_result* totals);

/* Ends the text: writes everything held back to out (room: hanverto_stream_bound(stream, 0)),
 * fills `totals` (may be NULL) with the text's totals, and makes the stream ready for a new
 * text, as if just created. Errors as hanverto_stream_feed(). */
HANVERTO_API int hanverto_stream_finish(hanverto_stream* stream, hanverto_out_buffer* out,
                                        hanverto_result* totals);

/* Drops whatever the stream holds back and its totals, and makes it ready for a new text, as if
 * just created (also after a stop). */
HANVERTO_API void hanverto_stream_reset(hanverto_stream* stream);

/* ============================================================================================
 * Detection
 * ============================================================================================ */

typedef enum hanverto_detected {
  HANVERTO_DETECTED_EMPTY = 0,    /* no bytes */
  HANVERTO_DETECTED_ENCODING = 1, /* `encoding` it is, `confidence` sure */
  HANVERTO_DETECTED_ASCII = 2,    /* only ASCII: any ASCII-compatible encoding reads it
                                   * (`encoding` is UTF-8) */
  HANVERTO_DETECTED_UNSURE = 3,   /* too close to call: see `candidates`, most likely first */
  HANVERTO_DETECTED_BINARY = 4    /* not text: control bytes, or no encoding decodes it */
} hanverto_detected;

typedef enum hanverto_script {
  HANVERTO_SCRIPT_NONE = 0, /* no Chinese characters */
  HANVERTO_SCRIPT_SIMPLIFIED = 1,
  HANVERTO_SCRIPT_TRADITIONAL = 2,
  HANVERTO_SCRIPT_MIXED = 3 /* both, each in a good share */
} hanverto_script;

/* The most candidates a detection lists; more are left out (candidate_count says how many were
 * found). */
#define HANVERTO_MAX_CANDIDATES 8

typedef struct hanverto_candidate {
  const hanverto_encoding* encoding;
  int score; /* how likely this reading is against the other candidates, per cent (the
              * scores of all the candidates found add up to about 100) */
} hanverto_candidate;

typedef struct hanverto_detection {
  int kind;                          /* hanverto_detected */
  const hanverto_encoding* encoding; /* ENCODING and ASCII; the most likely one when UNSURE;
                                      * NULL otherwise */
  int confidence;                    /* per cent, for ENCODING and ASCII; 0 otherwise */
  int script;                        /* hanverto_script of the text as `encoding` reads it */
  int byte_order_mark;               /* 1 when the text starts with the encoding's mark */
  size_t characters;                 /* characters weighed (at most those of the first 8 KiB) */
  size_t candidate_count;            /* UNSURE (and BINARY with none): candidates found */
  hanverto_candidate candidates[HANVERTO_MAX_CANDIDATES]; /* the first
                                      * min(candidate_count, HANVERTO_MAX_CANDIDATES) */
} hanverto_detection;

/* Detects the encoding of data[0..length), the first bytes of a text (the first 64 KiB are
 * plenty); `whole_text` is 1 when they are all of it, 0 when more follows (a character cut at the
 * end is then allowed). Names only an encoding that decodes the buffer without a replacement.
 * Fills *detection. Errors: INVALID_ARGUMENT. */
HANVERTO_API int hanverto_detect(const void* data, size_t length, int whole_text,
                                 hanverto_detection* detection);

/* ============================================================================================
 * Simplified <-> Traditional, with regional wording
 * ============================================================================================
 *
 * Text in UTF-8, UTF-16 (LE, BE, or "UTF-16" by its mark), GB 18030 or GBK
 * (hanverto_encoding_holds_both_scripts()) is converted in its own encoding, as
 * `hanverto-convert chs2cht|cht2chs --encoding E [--phrases] [--variant tw|hk]` does:
 *  - every character the mapping has a counterpart for is replaced by it, chosen by its phrase
 *    where the phrase decides; characters the encoding has but the mapping lacks pass unchanged;
 *  - GBK text is mapped byte for byte (invalid bytes are copied, nothing is counted as lost);
 *    the other encodings are decoded, mapped and encoded back, and input that forms no
 *    character becomes U+FFFD and counts as invalid (HANVERTO_STRICT stops on it);
 *  - a byte-order mark is kept as the text's first character.
 * Regional wording changes the length of the text; without it the output has the input's
 * length.
 */

typedef enum hanverto_script_target {
  HANVERTO_TO_SIMPLIFIED = 0,
  HANVERTO_TO_TRADITIONAL = 1
} hanverto_script_target;

typedef enum hanverto_region {
  /* Taiwan forms (the mapping's own); with HANVERTO_PHRASES, Taiwan words. */
  HANVERTO_REGION_TAIWAN = 0,
  /* Hong Kong forms (裏 着 衞); with HANVERTO_PHRASES, Hong Kong words. Not for GBK. */
  HANVERTO_REGION_HONG_KONG = 1
} hanverto_region;

/* The output room that always suffices for converting `length` bytes of text in `encoding`
 * (for *_utf16: `length` units) with these settings, whole or by one feed of a stream plus what
 * it holds back. 0 for an encoding that does not hold both scripts. */
HANVERTO_API size_t hanverto_script_bound(const hanverto_encoding* encoding, int target,
                                          int region, unsigned flags, size_t length);
HANVERTO_API size_t hanverto_script_bound_utf16(int target, int region, unsigned flags,
                                                size_t length);

/* Converts src[0..src_length), text in `encoding`, to `target` script into dst, which must hold
 * hanverto_script_bound(encoding, target, region, flags, src_length) bytes. `flags`:
 * HANVERTO_REPLACE or HANVERTO_STRICT, with HANVERTO_PHRASES. Errors: INVALID_ARGUMENT,
 * UNSUPPORTED (the encoding does not hold both scripts; wording of GBK text), OUTPUT_TOO_SMALL,
 * INVALID_INPUT (strict), OUT_OF_MEMORY. */
HANVERTO_API int hanverto_script_convert(const hanverto_encoding* encoding, int target,
                                         int region, unsigned flags, const void* src,
                                         size_t src_length, void* dst, size_t dst_capacity,
                                         hanverto_result* result);

/* The same for UTF-16 text in the machine's byte order, counted in units (std::u16string,
 * JavaScript and Qt strings): no byte-order mark is looked for. A lone surrogate passes
 * unchanged and is not a loss. */
HANVERTO_API int hanverto_script_convert_utf16(int target, int region, unsigned flags,
                                               const uint16_t* src, size_t src_length,
                                               uint16_t* dst, size_t dst_capacity,
                                               hanverto_result* result);

/* A stream (see "Streams") of the conversion hanverto_script_convert() makes, fed bytes of text
 * in `encoding`. Errors: INVALID_ARGUMENT, UNSUPPORTED, OUT_OF_MEMORY. */
HANVERTO_API int hanverto_stream_create_script(const hanverto_encoding* encoding, int target,
                                               int region, unsigned flags,
                                               hanverto_stream** stream);

/* ============================================================================================
 * The six commands of the window
 * ============================================================================================
 *
 * Each as the window's button and `hanverto-convert COMMAND` make it. "The GB side" is the code
 * page the command reads or writes as GB: `gb` (NULL: GBK, code page 936), as
 * `hanverto-convert --codepage` names it; only gb2utf8 and utf82gb take it (the others pass
 * NULL). utf82gb refuses ill-formed UTF-8 (HANVERTO_ERROR_INVALID_INPUT, first_loss where it
 * starts) whatever the flags.
 */

typedef enum hanverto_command {
  HANVERTO_GB2UTF8 = 0, /* GB to UTF-8 */
  HANVERTO_UTF82GB = 1, /* UTF-8 to GB */
  HANVERTO_GB2BIG5 = 2, /* GB to Big5, Simplified characters turned Traditional */
  HANVERTO_BIG52GB = 3, /* Big5 to GB, Traditional characters turned Simplified */
  HANVERTO_CHS2CHT = 4, /* Simplified to Traditional within GB */
  HANVERTO_CHT2CHS = 5  /* Traditional to Simplified within GB */
} hanverto_command;
#define HANVERTO_COMMAND_COUNT 6

/* The command's name on the command line ("gb2utf8", ...) and its button's caption in the window
 * (UTF-8); static; NULL for a value that is no command. */
HANVERTO_API const char* hanverto_command_name(int command);
HANVERTO_API const char* hanverto_command_caption(int command);

/* The output room that always suffices for `length` input bytes, whole or by one feed plus what
 * a stream holds back. 0 for an invalid command or GB side. */
HANVERTO_API size_t hanverto_command_bound(int command, const hanverto_encoding* gb,
                                           size_t length);

/* Runs `command` on src[0..src_length) into dst (room: hanverto_command_bound()). `flags`:
 * HANVERTO_REPLACE / _STRICT / _LEAVE_OUT. Errors: INVALID_ARGUMENT (also a `gb` that is not a
 * byte encoding, or one given to a command that takes none), OUTPUT_TOO_SMALL, INVALID_INPUT,
 * UNMAPPABLE (strict), OUT_OF_MEMORY. */
HANVERTO_API int hanverto_command_convert(int command, const hanverto_encoding* gb,
                                          unsigned flags, const void* src, size_t src_length,
                                          void* dst, size_t dst_capacity,
                                          hanverto_result* result);

/* A stream (see "Streams") of the command. Errors: INVALID_ARGUMENT, OUT_OF_MEMORY. */
HANVERTO_API int hanverto_stream_create_command(int command, const hanverto_encoding* gb,
                                                unsigned flags, hanverto_stream** stream);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* HANVERTO_H */
