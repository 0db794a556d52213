"""Many calls leave no memory behind: the resident size stays where the first calls put it."""

import os

import hanverto

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


def work(text, gbk):
    hanverto.decode(gbk, "gbk")
    hanverto.encode(text, "big5", "replace")
    hanverto.convert(gbk, "gbk", "utf-8")
    hanverto.to_traditional(text, "hk", True)
    hanverto.detect(gbk)
    decoder = hanverto.Decoder("gbk", "surrogateescape")
    decoder.feed(gbk[:1001] + b"\xff")
    decoder.finish(gbk[1001:])
    try:
        hanverto.decode(gbk + b"\x81", "gbk")
    except hanverto.DecodeError:
        pass


def test_no_growth_over_many_calls():
    text = "软件的发展，头发干净。ASCII too. " * 300
    gbk = hanverto.encode(text, "gbk")
    for _ in range(200):  # warm up: tables, allocator pools
        work(text, gbk)
    before = resident_bytes()
    for _ in range(2000):
        work(text, gbk)
    grown = resident_bytes() - before
    # A leak of even one 64-byte block per call would add 1 MiB; the text alone is 15 KiB.
    assert grown < 4 << 20, grown
