"""Several threads converting different texts at once get what one thread gets."""

from concurrent.futures import ThreadPoolExecutor

import hanverto

LINES = ["第%d行：软件的发展，头发干净，信息和网络。mixed ASCII %d\n" % (i, i) for i in range(400)]


def job(k):
    # Each job its own text, large enough that the library runs without the GIL.
    text = "".join(LINES[k % 7:] + LINES[:k % 7]) * (1 + k % 3)
    gbk = hanverto.encode(text, "gbk")
    traditional = hanverto.to_traditional(text, "tw", True)
    big5 = hanverto.convert(gbk, "gbk", "big5", "replace")
    utf16 = hanverto.convert(gbk, "gbk", "utf-16")
    decoder = hanverto.Decoder("gbk")
    pieces = [decoder.feed(gbk[i:i + 4097]) for i in range(0, len(gbk), 4097)]
    return (gbk, traditional, big5, hanverto.decode(utf16, "utf-16"),
            "".join(pieces) + decoder.finish(), hanverto.detect(big5).encoding)


def test_threads_give_what_one_thread_gives():
    jobs = list(range(24))
    alone = [job(k) for k in jobs]
    with ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(job, jobs))
    assert together == alone
    for k, (gbk, traditional, big5, text, streamed, detected) in zip(jobs, alone):
        assert text == streamed == hanverto.decode(gbk, "gbk")
        assert detected == "Big5"
        assert len(gbk) > 16384  # large enough to be converted without the GIL
