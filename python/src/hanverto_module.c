/*
 * hanverto._hanverto: the CPython face of libhanverto's C interface (hanverto.h), nothing else.
 *
 * Thin on purpose: each function converts Python objects to the buffers the C interface takes
 * and back, and leaves every policy (error handlers, incremental hold-back, codec registry) to
 * the Python modules beside it. Positions handed back are in the caller's own units: bytes for
 * bytes-like input, characters (code points) for str input.
 *
 * Text (str) goes to the library as UTF-16 in the machine's byte order, read in place where the
 * str already holds two-byte units, and comes back as UTF-16, which CPython turns into a str
 * fastest. The GIL is released around every library call on input of kReleaseGilBytes or more.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <string.h>

#include "hanverto/hanverto.h"

/* Below this many input bytes the library call is quicker than taking the GIL back. */
#define RELEASE_GIL_BYTES 16384

#if PY_LITTLE_ENDIAN
#define NATIVE_UTF16_NUMBER 1200u /* UTF-16LE */
#define NATIVE_UTF16_ORDER (-1)
#else
#define NATIVE_UTF16_NUMBER 1201u /* UTF-16BE */
#define NATIVE_UTF16_ORDER 1
#endif
#define UTF8_NUMBER 65001u

/* ---------------------------------------------------------------------------------------- */
/* Encodings                                                                                */

static const hanverto_encoding* native_utf16(void) {
  return hanverto_encoding_from_number(NATIVE_UTF16_NUMBER);
}

/* The encoding named `name` (a str), or NULL with LookupError set. */
static const hanverto_encoding* find_encoding(PyObject* name) {
  Py_ssize_t length = 0;
  const char* text;
  const hanverto_encoding* encoding;
  if (!PyUnicode_Check(name)) {
    PyErr_Format(PyExc_TypeError, "an encoding name must be str, not %.100s",
                 Py_TYPE(name)->tp_name);
    return NULL;
  }
  text = PyUnicode_AsUTF8AndSize(name, &length);
  if (text == NULL) return NULL;
  encoding = hanverto_encoding_find(text, (size_t)length);
  if (encoding == NULL) PyErr_Format(PyExc_LookupError, "unknown encoding: %U", name);
  return encoding;
}

/* The exception for a status that is not a loss: memory, or a wrong call. */
static PyObject* raise_status(int status) {
  if (status == HANVERTO_ERROR_OUT_OF_MEMORY) return PyErr_NoMemory();
  PyErr_Format(PyExc_ValueError, "libhanverto: %s", hanverto_status_message(status));
  return NULL;
}

/* ---------------------------------------------------------------------------------------- */
/* Input: bytes-like objects as they are, str as UTF-16 (or as itself when it is ASCII)        */

typedef struct {
  Py_buffer view;          /* bytes-like input (view.obj NULL for str) */
  const unsigned char* data;
  size_t length;           /* bytes */
  void* owned;             /* a buffer this source allocated, or NULL */
  /* str input: the encoding `data` is in (native UTF-16 or UTF-8 for ASCII), bytes per unit,
   * and for four-byte strs the str itself, to count characters back from units. */
  const hanverto_encoding* encoding;
  unsigned unit_bytes;
  PyObject* ucs4;          /* borrowed; non-NULL when units and characters differ */
  Py_ssize_t ucs4_start;
  size_t shield;           /* units put in front (a byte-order mark kept as a character) */
} source;

static void source_release(source* s) {
  if (s->view.obj != NULL) PyBuffer_Release(&s->view);
  PyMem_Free(s->owned);
  s->owned = NULL;
}

/* The mark at the start of text in `encoding` that the library reads as a byte-order mark and
 * drops; NULL for encodings without one. */
static const char* byte_order_mark(const hanverto_encoding* encoding, size_t* length) {
  switch (hanverto_encoding_number(encoding)) {
    case UTF8_NUMBER:
      *length = 3;
      return "\xEF\xBB\xBF";
    case 1200u:
      *length = 2;
      return "\xFF\xFE";
    case 1201u:
      *length = 2;
      return "\xFE\xFF";
    default:
      *length = 0;
      return NULL;
  }
}

/* When the input does not start the text (or is a str, which never starts with a mark) and
 * begins with what the library would take for a byte-order mark, puts a mark in front, so that
 * the library drops that one and converts the text's U+FEFF as the character it is. */
static int source_shield_mark(source* s) {
  size_t mark_length = 0;
  const char* mark = byte_order_mark(s->encoding, &mark_length);
  unsigned char* copy;
  if (mark == NULL || s->length < mark_length || memcmp(s->data, mark, mark_length) != 0) return 0;
  copy = PyMem_Malloc(s->length + mark_length);
  if (copy == NULL) {
    PyErr_NoMemory();
    return -1;
  }
  memcpy(copy, mark, mark_length);
  memcpy(copy + mark_length, s->data, s->length);
  PyMem_Free(s->owned);
  s->owned = copy;
  s->data = copy;
  s->length += mark_length;
  s->shield = mark_length;
  return 0;
}

/* Bytes-like input obj[start:end], in `encoding`. */
static int source_from_bytes(source* s, PyObject* obj, Py_ssize_t start, Py_ssize_t end,
                             const hanverto_encoding* encoding, int text_start) {
  memset(s, 0, sizeof *s);
  if (PyObject_GetBuffer(obj, &s->view, PyBUF_SIMPLE) < 0) return -1;
  if (end < 0 || end > s->view.len) end = s->view.len;
  if (start < 0 || start > end) {
    PyBuffer_Release(&s->view);
    PyErr_SetString(PyExc_IndexError, "start out of range");
    return -1;
  }
  s->data = (const unsigned char*)s->view.buf + start;
  s->length = (size_t)(end - start);
  s->encoding = encoding;
  s->unit_bytes = 1;
  if (!text_start && hanverto_encoding_number(encoding) == 1201200u) {
    PyBuffer_Release(&s->view);
    PyErr_SetString(PyExc_ValueError, "UTF-16 after the start of a text needs its byte order");
    return -1;
  }
  if (!text_start && source_shield_mark(s) < 0) {
    source_release(s);
    return -1;
  }
  return 0;
}

/* str input text[start:end] as UTF-16 units in the machine's order (or as UTF-8 when ASCII). */
static int source_from_str(source* s, PyObject* text, Py_ssize_t start, Py_ssize_t end) {
  Py_ssize_t n, i;
  int kind;
  const void* data;
  memset(s, 0, sizeof *s);
  if (!PyUnicode_Check(text)) {
    PyErr_Format(PyExc_TypeError, "text must be str, not %.100s", Py_TYPE(text)->tp_name);
    return -1;
  }
  if (PyUnicode_READY(text) < 0) return -1;
  n = PyUnicode_GET_LENGTH(text);
  if (end < 0 || end > n) end = n;
  if (start < 0 || start > end) {
    PyErr_SetString(PyExc_IndexError, "start out of range");
    return -1;
  }
  n = end - start;
  kind = PyUnicode_KIND(text);
  data = PyUnicode_DATA(text);
  if (PyUnicode_IS_ASCII(text)) {
    s->data = (const unsigned char*)data + start;
    s->length = (size_t)n;
    s->encoding = hanverto_encoding_from_number(UTF8_NUMBER);
    s->unit_bytes = 1;
    return 0;
  }
  s->encoding = native_utf16();
  s->unit_bytes = 2;
  if (kind == PyUnicode_2BYTE_KIND) {
    s->data = (const unsigned char*)((const Py_UCS2*)data + start);
    s->length = (size_t)n * 2;
  } else if (kind == PyUnicode_1BYTE_KIND) {
    uint16_t* units = PyMem_Malloc((size_t)(n ? n : 1) * 2);
    const Py_UCS1* from = (const Py_UCS1*)data + start;
    if (units == NULL) {
      PyErr_NoMemory();
      return -1;
    }
    for (i = 0; i < n; ++i) units[i] = from[i];
    s->owned = units;
    s->data = (const unsigned char*)units;
    s->length = (size_t)n * 2;
  } else {
    const Py_UCS4* from = (const Py_UCS4*)data + start;
    uint16_t* units = PyMem_Malloc((size_t)(n ? n : 1) * 4);
    size_t k = 0;
    if (units == NULL) {
      PyErr_NoMemory();
      return -1;
    }
    for (i = 0; i < n; ++i) {
      Py_UCS4 c = from[i];
      if (c >= 0x10000) {
        units[k++] = (uint16_t)(0xD800 + ((c - 0x10000) >> 10));
        units[k++] = (uint16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        units[k++] = (uint16_t)c;
      }
    }
    s->owned = units;
    s->data = (const unsigned char*)units;
    s->length = k * 2;
    s->ucs4 = text;
    s->ucs4_start = start;
  }
  return source_shield_mark(s);
}

/* A byte offset into the source's converted input, as an offset in the caller's units from the
 * start of the part given (the mark put in front taken off again). */
static Py_ssize_t source_position(const source* s, size_t offset) {
  size_t units;
  Py_ssize_t characters = 0;
  const Py_UCS4* text;
  offset = offset > s->shield ? offset - s->shield : 0;
  units = offset / s->unit_bytes;
  if (s->ucs4 == NULL) return (Py_ssize_t)units;
  text = (const Py_UCS4*)PyUnicode_DATA(s->ucs4) + s->ucs4_start;
  while (units > 0) {
    units -= (text[characters] >= 0x10000 && units >= 2) ? 2 : 1;
    ++characters;
  }
  return characters;
}

/* ---------------------------------------------------------------------------------------- */
/* Output                                                                                   */

/* Native UTF-16 bytes as a str. Text without surrogates is copied into a str of the narrowest
 * kind that holds it, after one pass that finds its largest unit (CPython's UTF-16 decoder
 * takes twice as long); text with surrogate pairs goes through that decoder. */
static PyObject* str_from_utf16(const void* data, size_t length) {
  const uint16_t* units = data;
  const size_t n = length / 2;
  size_t i;
  unsigned largest = 0;
  int order = NATIVE_UTF16_ORDER;
  PyObject* text;
  for (i = 0; i < n; ++i) largest |= units[i];
  if (largest >= 0xD800) {
    /* Perhaps a surrogate: look properly. */
    for (i = 0; i < n && (units[i] < 0xD800 || units[i] > 0xDFFF); ++i) {
    }
    if (i < n)
      return PyUnicode_DecodeUTF16((const char*)data, (Py_ssize_t)length, "surrogatepass",
                                   &order);
  }
  text = PyUnicode_New((Py_ssize_t)n, largest < 0x80 ? 0x7F : largest < 0x100 ? 0xFF : 0xFFFF);
  if (text == NULL) return NULL;
  if (PyUnicode_KIND(text) == PyUnicode_2BYTE_KIND) {
    memcpy(PyUnicode_DATA(text), units, n * 2);
  } else {
    Py_UCS1* out = PyUnicode_1BYTE_DATA(text);
    for (i = 0; i < n; ++i) out[i] = (Py_UCS1)units[i];
  }
  return text;
}

/* Room for the library's output, sized by its bound: a buffer of the calling thread, kept in
 * its thread state (so freed with the thread) and used again by its next call; the result is
 * copied out at its exact size. The bound is up to four times the output, and faulting in fresh
 * pages for it on every call costs more than the conversion and the copy together. Buffers above
 * SCRATCH_KEPT_BYTES are made for the call and freed after it. */
#define SCRATCH_KEPT_BYTES ((size_t)64 << 20)

static void* scratch_buffer(size_t size, PyObject** owner) {
  PyObject* state = PyThreadState_GetDict();
  PyObject* kept;
  *owner = NULL;
  if (size == 0) size = 1;
  if (state == NULL || size > SCRATCH_KEPT_BYTES) {
    void* buffer = PyMem_Malloc(size);
    if (buffer == NULL) PyErr_NoMemory();
    return buffer;
  }
  kept = PyDict_GetItemString(state, "hanverto.scratch");
  if (kept == NULL || (size_t)PyByteArray_GET_SIZE(kept) < size) {
    kept = PyByteArray_FromStringAndSize(NULL, (Py_ssize_t)size);
    if (kept == NULL) return NULL;
    if (PyDict_SetItemString(state, "hanverto.scratch", kept) < 0) {
      Py_DECREF(kept);
      return NULL;
    }
    Py_DECREF(kept); /* the thread state holds it */
  }
  *owner = kept;
  return PyByteArray_AS_STRING(kept);
}

static void scratch_release(void* buffer, PyObject* owner) {
  if (owner == NULL) PyMem_Free(buffer);
}

/* A conversion of the whole source into a new object: bytes, or str when to_str (the library's
 * output then being native UTF-16). */
typedef int (*convert_call)(const void* context, unsigned flags, const void* src, size_t n,
                            void* dst, size_t capacity, hanverto_result* result);

typedef struct {
  const hanverto_encoding* from;
  const hanverto_encoding* to;
} transcoding;

static int call_convert(const void* context, unsigned flags, const void* src, size_t n,
                        void* dst, size_t capacity, hanverto_result* result) {
  const transcoding* t = context;
  return hanverto_convert(t->from, t->to, flags, src, n, dst, capacity, result);
}

typedef struct {
  const hanverto_encoding* encoding; /* NULL: native UTF-16 units */
  int target, region;
  unsigned flags;
} script_settings;

static int call_script(const void* context, unsigned flags, const void* src, size_t n, void* dst,
                       size_t capacity, hanverto_result* result) {
  const script_settings* s = context;
  if (s->encoding == NULL) {
    int status = hanverto_script_convert_utf16(s->target, s->region, flags, src, n / 2, dst,
                                               capacity / 2, result);
    if (result != NULL) {
      /* Back to bytes, as every other call counts. */
      result->read *= 2;
      result->written *= 2;
      if (result->first_loss != HANVERTO_NO_LOSS) result->first_loss *= 2;
      result->first_loss_length *= 2;
    }
    return status;
  }
  return hanverto_script_convert(s->encoding, s->target, s->region, flags, src, n, dst, capacity,
                                 result);
}

/* Runs `call` on src[0..n) into a new bytes or str object; *status gets the library's status
 * (the object is NULL and no exception set on a loss in strict mode). */
static PyObject* run(convert_call call, const void* context, unsigned flags, const void* src,
                     size_t n, size_t bound, int to_str, hanverto_result* result, int* status) {
  PyObject* owner = NULL;
  PyObject* made;
  void* buffer;
  if (bound == SIZE_MAX || bound > (size_t)PY_SSIZE_T_MAX) return PyErr_NoMemory();
  buffer = scratch_buffer(bound, &owner);
  if (buffer == NULL) return NULL;
  if (n >= RELEASE_GIL_BYTES) {
    Py_BEGIN_ALLOW_THREADS
    *status = call(context, flags, src, n, buffer, bound, result);
    Py_END_ALLOW_THREADS
  } else {
    *status = call(context, flags, src, n, buffer, bound, result);
  }
  if (*status != HANVERTO_OK) {
    scratch_release(buffer, owner);
    if (*status != HANVERTO_ERROR_INVALID_INPUT && *status != HANVERTO_ERROR_UNMAPPABLE)
      raise_status(*status);
    return NULL;
  }
  made = to_str ? str_from_utf16(buffer, result->written)
                : PyBytes_FromStringAndSize(buffer, (Py_ssize_t)result->written);
  scratch_release(buffer, owner);
  return made;
}

static const char* loss_reason(int status, const hanverto_result* r) {
  if (status == HANVERTO_ERROR_UNMAPPABLE) return "unmappable character";
  if (status == HANVERTO_ERROR_INVALID_INPUT) return "invalid input";
  return r->invalid ? "invalid input" : "unmappable character";
}

/* Converts the source, and on a strict stop the part before the loss, and packs the answer:
 * (output, lost, loss_start, loss_end, reason), positions in the caller's units from the start
 * of the part given; loss_start None when nothing was lost. */
static PyObject* convert_source(convert_call call, const void* context, unsigned flags,
                                const source* s, size_t bound_whole, size_t (*bound_of)(const void*, size_t),
                                int to_str) {
  hanverto_result result;
  int status = HANVERTO_OK;
  PyObject* out;
  PyObject* answer;
  memset(&result, 0, sizeof result);
  out = run(call, context, flags, s->data, s->length, bound_whole, to_str, &result, &status);
  if (out == NULL && PyErr_Occurred()) return NULL;
  if (out == NULL) {
    /* A strict stop wrote nothing: the input before the loss converts without one. */
    hanverto_result before;
    int again = HANVERTO_OK;
    memset(&before, 0, sizeof before);
    out = run(call, context, flags & ~HANVERTO_STRICT, s->data, result.first_loss,
              bound_of(context, result.first_loss), to_str, &before, &again);
    if (out == NULL) {
      if (!PyErr_Occurred()) raise_status(again);
      return NULL;
    }
  }
  if (result.lost == 0) {
    answer = Py_BuildValue("(NnOOO)", out, (Py_ssize_t)0, Py_None, Py_None, Py_None);
  } else {
    Py_ssize_t loss_start = source_position(s, result.first_loss);
    Py_ssize_t loss_end = source_position(s, result.first_loss + result.first_loss_length);
    if (loss_end <= loss_start) loss_end = loss_start + 1;
    answer = Py_BuildValue("(Nnnns)", out, (Py_ssize_t)result.lost, loss_start, loss_end,
                           loss_reason(status, &result));
  }
  return answer;
}

static size_t bound_transcoding(const void* context, size_t n) {
  const transcoding* t = context;
  return hanverto_convert_bound(t->from, t->to, n);
}

static size_t bound_script(const void* context, size_t n) {
  const script_settings* s = context;
  /* Twice the units' bound in bytes. */
  if (s->encoding == NULL)
    return 2 * hanverto_script_bound_utf16(s->target, s->region, s->flags, n / 2);
  return hanverto_script_bound(s->encoding, s->target, s->region, s->flags, n);
}

/* ---------------------------------------------------------------------------------------- */
/* Module functions                                                                         */

PyDoc_STRVAR(transcode_doc,
"transcode(obj, start, end, from_encoding, to_encoding, flags, source_start, target_start)\n"
"--\n\n"
"Converts obj[start:end] from from_encoding to to_encoding with the library's flags\n"
"(0 replace, 1 strict, 2 leave out). from_encoding None: obj is a str; to_encoding None:\n"
"the output is a str. source_start: the part starts the text (a byte-order mark there is\n"
"dropped); target_start: nothing of the output was written yet (\"UTF-16\" writes its mark).\n"
"Returns (output, lost, loss_start, loss_end, reason); on a strict stop the output is that\n"
"of the input before the loss. Positions count from start, in obj's units.");

static PyObject* py_transcode(PyObject* self, PyObject* args) {
  PyObject *obj, *from_name, *to_name, *answer;
  Py_ssize_t start, end;
  unsigned flags;
  int source_start, target_start;
  transcoding t;
  source s;
  (void)self;
  if (!PyArg_ParseTuple(args, "OnnOOIpp:transcode", &obj, &start, &end, &from_name, &to_name,
                        &flags, &source_start, &target_start))
    return NULL;
  t.to = to_name == Py_None ? native_utf16() : find_encoding(to_name);
  if (t.to == NULL) return NULL;
  if (from_name == Py_None) {
    if (source_from_str(&s, obj, start, end) < 0) return NULL;
  } else {
    const hanverto_encoding* from = find_encoding(from_name);
    if (from == NULL || source_from_bytes(&s, obj, start, end, from, source_start) < 0) return NULL;
  }
  t.from = s.encoding;
  if (!target_start) flags |= HANVERTO_NO_BYTE_ORDER_MARK;
  answer = convert_source(call_convert, &t, flags, &s, hanverto_convert_bound(t.from, t.to, s.length),
                          bound_transcoding, to_name == Py_None);
  source_release(&s);
  return answer;
}

PyDoc_STRVAR(script_doc,
"script(obj, encoding, target, region, flags)\n"
"--\n\n"
"Simplified/Traditional conversion of obj: a str (encoding None; a str comes back) or\n"
"bytes-like text in encoding (bytes come back). target 0 Simplified, 1 Traditional; region\n"
"0 Taiwan, 1 Hong Kong; flags: the library's (1 strict, 8 phrases). Returns as transcode().");

static PyObject* py_script(PyObject* self, PyObject* args) {
  PyObject *obj, *encoding_name, *answer;
  script_settings settings;
  unsigned flags;
  source s;
  size_t bound;
  (void)self;
  if (!PyArg_ParseTuple(args, "OOiiI:script", &obj, &encoding_name, &settings.target,
                        &settings.region, &flags))
    return NULL;
  settings.flags = flags;
  if (encoding_name == Py_None) {
    if (source_from_str(&s, obj, 0, -1) < 0) return NULL;
    if (s.unit_bytes == 1) {
      /* ASCII: no character of it changes. */
      source_release(&s);
      Py_INCREF(obj);
      return Py_BuildValue("(NnOOO)", obj, (Py_ssize_t)0, Py_None, Py_None, Py_None);
    }
    settings.encoding = NULL;
    bound = 2 * hanverto_script_bound_utf16(settings.target, settings.region, flags,
                                            s.length / 2);
    if (s.shield) {
      /* The units need no mark here: the UTF-16 call looks for none. */
      s.data += s.shield;
      s.length -= s.shield;
      s.shield = 0;
    }
  } else {
    settings.encoding = find_encoding(encoding_name);
    if (settings.encoding == NULL) return NULL;
    if (!hanverto_encoding_holds_both_scripts(settings.encoding)) {
      PyErr_Format(PyExc_ValueError,
                   "%s text cannot be converted between Simplified and Traditional: it cannot "
                   "hold both scripts",
                   hanverto_encoding_name(settings.encoding));
      return NULL;
    }
    if (source_from_bytes(&s, obj, 0, -1, settings.encoding, 1) < 0) return NULL;
    bound = hanverto_script_bound(settings.encoding, settings.target, settings.region, flags,
                                  s.length);
  }
  answer = convert_source(call_script, &settings, flags, &s, bound, bound_script,
                          encoding_name == Py_None);
  source_release(&s);
  return answer;
}

PyDoc_STRVAR(detect_doc,
"detect(data, whole_text)\n"
"--\n\n"
"Detects the encoding of data (bytes-like), the first bytes of a text, all of it when\n"
"whole_text. Returns (kind, encoding, confidence, script, byte_order_mark, characters,\n"
"candidates), kind and script as the library's numbers, candidates [(name, score)].");

static PyObject* py_detect(PyObject* self, PyObject* args) {
  PyObject *obj, *candidates;
  int whole, status;
  Py_buffer view;
  hanverto_detection d;
  size_t i, shown;
  (void)self;
  if (!PyArg_ParseTuple(args, "Op:detect", &obj, &whole)) return NULL;
  if (PyObject_GetBuffer(obj, &view, PyBUF_SIMPLE) < 0) return NULL;
  if (view.len >= RELEASE_GIL_BYTES) {
    Py_BEGIN_ALLOW_THREADS
    status = hanverto_detect(view.buf, (size_t)view.len, whole, &d);
    Py_END_ALLOW_THREADS
  } else {
    status = hanverto_detect(view.buf, (size_t)view.len, whole, &d);
  }
  PyBuffer_Release(&view);
  if (status != HANVERTO_OK) return raise_status(status);
  shown = d.candidate_count < HANVERTO_MAX_CANDIDATES ? d.candidate_count : HANVERTO_MAX_CANDIDATES;
  candidates = PyList_New((Py_ssize_t)shown);
  if (candidates == NULL) return NULL;
  for (i = 0; i < shown; ++i) {
    PyObject* item = Py_BuildValue("(si)", hanverto_encoding_name(d.candidates[i].encoding),
                                   d.candidates[i].score);
    if (item == NULL) {
      Py_DECREF(candidates);
      return NULL;
    }
    PyList_SET_ITEM(candidates, (Py_ssize_t)i, item);
  }
  return Py_BuildValue("(iziiinN)", d.kind, d.encoding ? hanverto_encoding_name(d.encoding) : NULL,
                       d.confidence, d.script, d.byte_order_mark, (Py_ssize_t)d.characters,
                       candidates);
}

PyDoc_STRVAR(encodings_doc,
"encodings()\n"
"--\n\n"
"[(name, aliases, number, holds_both_scripts)] for every encoding of the library.");

static PyObject* py_encodings(PyObject* self, PyObject* unused) {
  size_t i, count = hanverto_encoding_count();
  PyObject* list = PyList_New((Py_ssize_t)count);
  (void)self;
  (void)unused;
  if (list == NULL) return NULL;
  for (i = 0; i < count; ++i) {
    const hanverto_encoding* e = hanverto_encoding_at(i);
    PyObject* item = Py_BuildValue("(ssIO)", hanverto_encoding_name(e), hanverto_encoding_aliases(e),
                                   hanverto_encoding_number(e),
                                   hanverto_encoding_holds_both_scripts(e) ? Py_True : Py_False);
    if (item == NULL) {
      Py_DECREF(list);
      return NULL;
    }
    PyList_SET_ITEM(list, (Py_ssize_t)i, item);
  }
  return list;
}

PyDoc_STRVAR(lookup_doc,
"lookup(name)\n"
"--\n\n"
"The preferred name of the encoding called name (any of its names, case-insensitive);\n"
"LookupError when there is none.");

static PyObject* py_lookup(PyObject* self, PyObject* name) {
  const hanverto_encoding* encoding = find_encoding(name);
  (void)self;
  if (encoding == NULL) return NULL;
  return PyUnicode_FromString(hanverto_encoding_name(encoding));
}

PyDoc_STRVAR(version_doc,
"version()\n"
"--\n\n"
"The version of the libhanverto loaded, as \"1.0.0\".");

static PyObject* py_version(PyObject* self, PyObject* unused) {
  (void)self;
  (void)unused;
  return PyUnicode_FromString(hanverto_version_string());
}

static PyMethodDef methods[] = {
    {"transcode", py_transcode, METH_VARARGS, transcode_doc},
    {"script", py_script, METH_VARARGS, script_doc},
    {"detect", py_detect, METH_VARARGS, detect_doc},
    {"encodings", py_encodings, METH_NOARGS, encodings_doc},
    {"lookup", py_lookup, METH_O, lookup_doc},
    {"version", py_version, METH_NOARGS, version_doc},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module = {
    PyModuleDef_HEAD_INIT, "hanverto._hanverto",
    "The C interface of libhanverto as the hanverto package uses it; use hanverto instead.", -1,
    methods, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit__hanverto(void) {
  PyObject* m = PyModule_Create(&module);
  if (m == NULL) return NULL;
  if (PyModule_AddIntConstant(m, "REPLACE", HANVERTO_REPLACE) < 0 ||
      PyModule_AddIntConstant(m, "STRICT", HANVERTO_STRICT) < 0 ||
      PyModule_AddIntConstant(m, "LEAVE_OUT", HANVERTO_LEAVE_OUT) < 0 ||
      PyModule_AddIntConstant(m, "PHRASES", HANVERTO_PHRASES) < 0 ||
      PyModule_AddStringConstant(m, "HEADER_VERSION", HANVERTO_VERSION_STRING) < 0) {
    Py_DECREF(m);
    return NULL;
  }
  return m;
}
