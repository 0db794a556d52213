"""The text of languages other than Chinese that the encoding detector's model is built from, and
that bench/detect-languages measures it on (tools/gen_detection_model.py uses both).

Each language is read from pinned Debian packages: its man pages where Debian ships them (reduced
to running text as bench/corpus_from_packages.py does), else the word list of its hunspell
dictionary (words in dictionary order, twenty to a line: letter frequencies without running text).
Documents are man pages, or runs of 200 words; every fifth is held out, the other four are
training text. Translation catalogs are never read.
"""

import gzip
import os
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import corpus_from_packages as corpus  # noqa: E402

HELD_OUT_EVERY = 5
# Training text kept per language, in characters: enough for a model of letter pairs.
MAX_TRAIN_CHARS = 600_000
WORDS_PER_DOCUMENT = 200

# language: (legacy code page, packages with their pinned versions, source)
# source: ("man", directory under /usr/share/man) or ("words", hunspell file, its encoding).
LANGUAGES = {
    "de": (1252, {"manpages-de": "4.18.1-1"}, ("man", "de")),
    "fr": (1252, {"manpages-fr": "4.18.1-1"}, ("man", "fr")),
    "es": (1252, {"manpages-es": "4.18.1-1"}, ("man", "es")),
    "it": (1252, {"manpages-it": "4.18.1-1"}, ("man", "it")),
    "nl": (1252, {"manpages-nl": "4.18.1-1"}, ("man", "nl")),
    "pt_BR": (1252, {"manpages-pt-br": "4.18.1-1"}, ("man", "pt_BR")),
    "sv": (1252, {"manpages-sv": "4.18.1-1"}, ("man", "sv")),
    "cs": (1250, {"manpages-cs": "4.18.1-1"}, ("man", "cs")),
    "pl": (1250, {"manpages-pl": "1:4.18.1-1"}, ("man", "pl")),
    "hu": (1250, {"manpages-hu": "1:4.18.1-1"}, ("man", "hu")),
    "ru": (1251, {"manpages-ru": "4.18.1-1"}, ("man", "ru")),
    "uk": (1251, {"manpages-uk": "4.18.1-1"}, ("man", "uk")),
    "el": (1253, {"manpages-el": "4.18.1-1"}, ("man", "el")),
    "tr": (1254, {"manpages-tr": "2.0.6-2"}, ("man", "tr")),
    "he": (1255, {"hunspell-he": "1:7.5.0-1"}, ("words", "/usr/share/hunspell/he_IL.dic", "utf-8")),
    "ar": (1256, {"hunspell-ar": "3.2-1.2"}, ("words", "/usr/share/hunspell/ar.dic", "utf-8")),
    "lt": (1257, {"hunspell-lt": "1:7.5.0-1"},
           ("words", "/usr/share/hunspell/lt_LT.dic", "iso8859-13")),
    "lv": (1257, {"hunspell-lv": "1.4.0-4"}, ("words", "/usr/share/hunspell/lv_LV.dic", "utf-8")),
    "vi": (1258, {"manpages-vi": "4.18.1-1"}, ("man", "vi")),
    "th": (874, {"hunspell-th": "1:7.5.0-1"}, ("words", "/usr/share/hunspell/th_TH.dic", "utf-8")),
    "ja": (932, {"manpages-ja": "0.5.0.0.20221215+dfsg-1"}, ("man", "ja")),
    "ko": (949, {"man-db": "2.11.2-2", "passwd": "1:4.13+dfsg1-1+deb12u1"}, ("man", "ko")),
}

# Python's names of the legacy code pages.
PY_CODEC = {874: "cp874", 932: "cp932", 949: "cp949", 1250: "cp1250", 1251: "cp1251",
            1252: "cp1252", 1253: "cp1253", 1254: "cp1254", 1255: "cp1255", 1256: "cp1256",
            1257: "cp1257", 1258: "cp1258"}


def packages():
    out = {}
    for _, pinned, _ in LANGUAGES.values():
        out.update(pinned)
    return out


def check_versions():
    for package, version in sorted(packages().items()):
        have = corpus.package_version(package)
        if have != version:
            sys.exit("detection_languages: %s is %s, the model is pinned to %s" %
                     (package, have, version))


def man_documents(packages_, folder):
    docs = []
    for package in sorted(packages_):
        for path in corpus.package_files(package, r"^/usr/share/man/%s/.*\.gz$" % folder):
            page = gzip.open(path).read().decode("utf-8", errors="replace")
            if page.lstrip().startswith(".so "):
                continue
            lines = corpus.troff_text(page)
            if lines:
                docs.append("\n".join(lines))
    return docs


def word_documents(path, encoding):
    with open(path, encoding=encoding, errors="replace") as f:
        lines = f.read().split("\n")[1:]
    words = [w.split("/")[0].split("\t")[0].strip() for w in lines]
    words = [w for w in words if w]
    docs = []
    for i in range(0, len(words), WORDS_PER_DOCUMENT):
        chunk = words[i:i + WORDS_PER_DOCUMENT]
        docs.append("\n".join(" ".join(chunk[k:k + 20]) for k in range(0, len(chunk), 20)))
    return docs


def clean(doc):
    return unicodedata.normalize("NFC", corpus.CONTROL.sub("", doc).replace("\ufffd", ""))


def documents(language):
    _, pinned, source = LANGUAGES[language]
    if source[0] == "man":
        return man_documents(pinned, source[1])
    return word_documents(source[1], source[2])


def split(language):
    """(training text, held-out text) of a language, UTF-8 strings (NFC)."""
    docs = [clean(d) for d in documents(language)]
    train = [d for i, d in enumerate(docs) if i % HELD_OUT_EVERY != HELD_OUT_EVERY - 1]
    test = [d for i, d in enumerate(docs) if i % HELD_OUT_EVERY == HELD_OUT_EVERY - 1]
    # Dictionaries are long: an even stride through them keeps every initial letter.
    if sum(len(d) for d in train) > MAX_TRAIN_CHARS:
        stride = sum(len(d) for d in train) // MAX_TRAIN_CHARS + 1
        train = train[::stride]
    if sum(len(d) for d in test) > MAX_TRAIN_CHARS // 4:
        stride = sum(len(d) for d in test) // (MAX_TRAIN_CHARS // 4) + 1
        test = test[::stride]
    return "\n".join(train), "\n".join(test)


def legacy_bytes(text, page):
    """text in the legacy code page: characters it lacks are dropped; Vietnamese in 1258 takes
    its combining tone marks, as Windows writes it."""
    codec = PY_CODEC[page]
    if page != 1258:
        return text.encode(codec, errors="ignore")
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode(codec)
            continue
        except UnicodeEncodeError:
            pass
        parts = unicodedata.normalize("NFD", ch)
        # The base with one of its marks where 1258 has that letter (ơ, ư, â ...), then the
        # others (the tone marks).
        for k in range(1, len(parts) + 1):
            head = unicodedata.normalize("NFC", parts[0] + parts[k:k + 1])
            try:
                encoded = head.encode(codec) + (parts[1:k] + parts[k + 1:]).encode(codec)
            except UnicodeEncodeError:
                continue
            out += encoded
            break
    return bytes(out)
