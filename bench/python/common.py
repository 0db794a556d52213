"""What the Python benchmarks share: the corpus, the module from the build tree, and timing.

Speed is CPU time of this process (time.process_time), the best of interleaved runs, so that
the contenders meet the same load; compare the ratios, not the MB/s (the machines are shared).
"""

import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def use_build_tree(build):
    """Imports hanverto from <build>/python (what the project's CMake builds)."""
    sys.path.insert(0, os.path.join(os.path.abspath(build), "python"))
    import hanverto  # noqa: F401  (checks it is there)
    return hanverto


def corpus(name):
    """A corpus file of bench/make-corpus, as text."""
    path = os.path.join(os.environ.get("HANVERTO_CORPUS_DIR", os.path.join(ROOT, "build", "corpus")),
                        name)
    if not os.path.exists(path):
        sys.exit("%s is missing: run bench/make-corpus first" % path)
    with open(path, encoding="utf-8") as f:
        return f.read()


def ensure_packages(packages):
    """Installs the Debian packages that are missing (as bench/detect-accuracy does)."""
    missing = [p for p in packages if "install ok installed" not in subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True).stdout]
    if missing:
        print("Installing: " + " ".join(missing), file=sys.stderr)
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] +
                       missing, check=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def best_times(contenders, runs):
    """Runs each of {name: call} `runs` times, interleaved; returns {name: best CPU seconds}."""
    best = {name: float("inf") for name in contenders}
    for _ in range(runs):
        for name, call in contenders.items():
            start = time.process_time()
            call()
            best[name] = min(best[name], time.process_time() - start)
    return best
