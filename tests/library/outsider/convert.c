/* A C99 program as a user of libhanverto writes it: built with
 * `cc convert.c $(pkg-config --cflags --libs hanverto)`. Converts UTF-8 text to GBK and back,
 * streams it through a command in pieces, and prints what it got; exits 1 on any surprise. */
#include <hanverto/hanverto.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int check(int ok, const char* what) {
  if (!ok) fprintf(stderr, "unexpected: %s\n", what);
  return ok ? 0 : 1;
}

int main(void) {
  const char text[] = "\xE4\xB8\xAD\xE6\x96\x87 ABC"; /* 中文 ABC */
  const hanverto_encoding* utf8 = hanverto_encoding_find("UTF-8", 5);
  const hanverto_encoding* gbk = hanverto_encoding_find("cp936", 5);
  int failures = 0;
  size_t bound;
  char* gb;
  hanverto_result result;
  hanverto_stream* stream = NULL;
  char out[256];
  size_t i;
  size_t written = 0;

  failures += check(hanverto_version_number() / 10000 == HANVERTO_VERSION_MAJOR, "version");
  failures += check(utf8 != NULL && gbk != NULL, "encodings");
  bound = hanverto_convert_bound(utf8, gbk, sizeof text - 1);
  gb = malloc(bound);
  failures += check(hanverto_convert(utf8, gbk, HANVERTO_STRICT, text, sizeof text - 1, gb, bound,
                                     &result) == HANVERTO_OK, "convert");
  failures += check(result.written == 8 && memcmp(gb, "\xD6\xD0\xCE\xC4 ABC", 8) == 0, "GBK bytes");

  /* gb2utf8 a byte at a time gives the text back. */
  failures += check(hanverto_stream_create_command(HANVERTO_GB2UTF8, NULL, 0, &stream) == HANVERTO_OK,
                    "stream");
  for (i = 0; i <= result.written; ++i) {
    hanverto_out_buffer o;
    int status;
    o.dst = out + written;
    o.pos = 0;
    if (i < result.written) {
      hanverto_in_buffer in;
      in.src = gb + i;
      in.size = 1;
      in.pos = 0;
      o.size = hanverto_stream_bound(stream, 1);
      if (written + o.size > sizeof out) return 1;
      status = hanverto_stream_feed(stream, &in, &o, NULL);
    } else {
      o.size = hanverto_stream_bound(stream, 0);
      if (written + o.size > sizeof out) return 1;
      status = hanverto_stream_finish(stream, &o, NULL);
    }
    failures += check(status == HANVERTO_OK, hanverto_status_message(status));
    written += o.pos;
  }
  hanverto_stream_free(stream);
  failures += check(written == sizeof text - 1 && memcmp(out, text, written) == 0, "round trip");
  free(gb);
  printf("%s %.*s\n", hanverto_version_string(), (int)written, out);
  return failures == 0 ? 0 : 1;
}
