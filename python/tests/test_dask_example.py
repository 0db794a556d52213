"""examples/dask_corpus.py on a LocalCluster of 2 workers: every output equals, byte for byte,
what the command line writes for that file, and every file the command line refuses is left out.
"""

import os
import random
import subprocess
import sys

import pytest

from conftest import convert_program

EXAMPLES = os.path.join(os.environ.get("HANVERTO_SOURCE_DIR", ""), "examples")

SENTENCES = ["软件的发展离不开网络和信息。", "头发干净，干部们在打印机旁边。", "我们用鼠标打开计算机。",
             "繁體中文的檔案，軟體與網路。", "香港的裏面着衞生。", "Plain ASCII words, 123.",
             "数据 😀 与㐀字。", "\n", "\r\n"]


def texts(rng, count):
    for _ in range(count):
        yield "".join(rng.choice(SENTENCES) for _ in range(rng.randint(1, 40)))


def make_corpus(folder):
    """A few hundred files in the encodings a corpus holds, and some no one can be sure of."""
    rng = random.Random(29)
    encodings = [("gbk", b""), ("cp950", b""), ("utf-8", b""), ("utf-8", b"\xef\xbb\xbf"),
                 ("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff"), ("gb18030", b""),
                 ("big5hkscs", b"")]
    files = {}
    for k, text in enumerate(texts(rng, 240)):
        codec, mark = encodings[k % len(encodings)]
        files["%s/%03d.txt" % (codec, k)] = mark + text.encode(codec, "replace")
    files["odd/empty.txt"] = b""
    files["odd/ascii.txt"] = b"only ASCII here\n"
    files["odd/binary.bin"] = b"\x00\x01\x02binary\x00" * 10
    files["odd/short.txt"] = b"\xa4\xa4"
    files["odd/invalid-utf8.txt"] = "中文".encode() + b"\xff\xfe" + "软件".encode()
    # Past 64 KiB of ASCII the window moves to the first other byte.
    files["odd/late.txt"] = b"x" * 70000 + "软件的发展".encode("gbk") * 50
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return sorted(files)


def command_line(in_dir, names, work, to, variant, phrases):
    """{name: what `hanverto-convert -f auto -t utf-8 FILE | hanverto-convert chs2cht|cht2chs
    --encoding utf-8` writes}, None for the files the first refuses. The first step runs on each
    file alone, as a pipe would; the second on all of them in one run (--output-dir)."""
    program = convert_program()
    first_dir = os.path.join(work, "utf8")
    converted = []
    for name in names:
        first = subprocess.run([program, "-f", "auto", "-t", "utf-8", os.path.join(in_dir, name)],
                               capture_output=True)
        if first.returncode == 0:
            os.makedirs(os.path.dirname(os.path.join(first_dir, name)), exist_ok=True)
            with open(os.path.join(first_dir, name), "wb") as f:
                f.write(first.stdout)
            converted.append(name)
    command = ["chs2cht" if to == "traditional" else "cht2chs", "--encoding", "utf-8"]
    command += (["--variant", variant] if variant else []) + (["--phrases"] if phrases else [])
    second_dir = os.path.join(work, "script")
    subprocess.run([program] + command + ["-s", "--force", "--output-dir", second_dir] + converted,
                   cwd=first_dir, check=True, capture_output=True)
    expected = dict.fromkeys(names)
    for name in converted:
        with open(os.path.join(second_dir, name), "rb") as f:
            expected[name] = f.read()
    return expected


@pytest.fixture(scope="module")
def example():
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [EXAMPLES] + os.environ.get("PYTHONPATH", "").split(os.pathsep))
    sys.path.insert(0, EXAMPLES)
    import dask_corpus
    return dask_corpus


def test_the_cluster_writes_what_the_command_line_writes(example, tmp_path):
    to, variant, phrases = "traditional", None, True
    in_dir, out_dir = tmp_path / "in", tmp_path / "out"
    names = make_corpus(str(in_dir))
    results = dict(example.run(str(in_dir), str(out_dir), to, variant, phrases, workers=2))
    assert sorted(results) == names
    cli = command_line(str(in_dir), names, str(tmp_path), to, variant, phrases)
    converted = 0
    for name in names:
        expected = cli[name]
        out = out_dir / name
        if expected is None:
            assert results[name].startswith("skipped") and not out.exists(), name
        else:
            assert results[name].startswith("converted"), (name, results[name])
            assert out.read_bytes() == expected, name
            converted += 1
    assert converted >= 240
    assert not [p for p in out_dir.rglob(".part-*")]
