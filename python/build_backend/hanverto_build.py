"""The build backend of `pip install .` (PEP 517), on the standard library alone.

pip builds in an isolated environment into which it installs the backend's requirements from
the network; this backend requires nothing, so the install works offline. It builds the module
with the project's own CMake (python/CMakeLists.txt) for the interpreter that runs it, with
libhanverto linked in statically so that the wheel needs nothing else of ours, and packs the
result as a wheel. Needs what building the project needs (Debian: cmake, g++, python3-dev, and
for the project's configuration libgtest-dev and libicu-dev; scripts/build installs them).

    pip install .                                   # into the current environment
    HANVERTO_CMAKE_ARGS="-DX=Y" pip install .       # extra CMake arguments
"""

import base64
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

NAME = "hanverto"
VERSION = "1.0.0"
SUMMARY = "Chinese text between encodings (GBK, GB 18030-2022, Big5, Big5-HKSCS, UTF) and scripts"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = os.path.join(metadata_directory, _dist_info())
    os.makedirs(info, exist_ok=True)
    for name, text in _metadata_files().items():
        with open(os.path.join(info, name), "w", encoding="utf-8") as f:
            f.write(text)
    return _dist_info()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    with tempfile.TemporaryDirectory(prefix="hanverto-wheel-") as build:
        package = _build_module(build)
        wheel = "%s-%s-%s.whl" % (NAME, VERSION, _tag())
        _write_wheel(os.path.join(wheel_directory, wheel), package)
    return wheel


def _build_module(build):
    """Configures and builds the module in `build`; returns the package folder it made."""
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("building hanverto needs cmake (Debian: apt-get install cmake)")
    configure = [cmake, "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DHANVERTO_BUILD_UI=OFF", "-DHANVERTO_BUILD_BENCH=OFF",
                 "-DHANVERTO_PYTHON=" + sys.executable, "-DHANVERTO_PYTHON_LINK=static"]
    if shutil.which("ccache"):
        configure += ["-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
    configure += shlex.split(os.environ.get("HANVERTO_CMAKE_ARGS", ""))
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
    _run(configure)
    _run([cmake, "--build", build, "--target", "hanverto_python", "--parallel", jobs])
    return os.path.join(build, "python", NAME)


def _run(command):
    print("+ " + " ".join(shlex.quote(c) for c in command), file=sys.stderr)
    subprocess.run(command, check=True, stdout=sys.stderr)


def _tag():
    """The wheel's tag: this interpreter, its ABI, this platform."""
    version = "%s%d%d" % ("cp" if sys.implementation.name == "cpython" else "py",
                          *sys.version_info[:2])
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (version, version + sys.abiflags, platform)


def _dist_info():
    return "%s-%s.dist-info" % (NAME, VERSION)


def _metadata_files():
    with open(os.path.join(ROOT, "docs", "python.md"), encoding="utf-8") as f:
        description = f.read()
    metadata = "\n".join([
        "Metadata-Version: 2.1", "Name: " + NAME, "Version: " + VERSION, "Summary: " + SUMMARY,
        "License: MIT", "Requires-Python: >=3.8",
        "Description-Content-Type: text/markdown", "", description])
    wheel = "\n".join(["Wheel-Version: 1.0", "Generator: hanverto_build", "Root-Is-Purelib: false",
                       "Tag: " + _tag(), ""])
    return {"METADATA": metadata, "WHEEL": wheel}


def _write_wheel(path, package):
    records = []

    def add(archive, name, data):
        archive.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0)), data,
                         compress_type=zipfile.ZIP_DEFLATED)
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
        records.append("%s,sha256=%s,%d" % (name, digest.decode(), len(data)))

    with zipfile.ZipFile(path, "w") as archive:
        for entry in sorted(os.listdir(package)):
            if entry.endswith((".py", ".pyi", ".so")) or entry == "py.typed":
                with open(os.path.join(package, entry), "rb") as f:
                    add(archive, "%s/%s" % (NAME, entry), f.read())
        info = _dist_info()
        for name, text in _metadata_files().items():
            add(archive, "%s/%s" % (info, name), text.encode("utf-8"))
        with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
            add(archive, info + "/LICENSE", f.read())
        records.append(info + "/RECORD,,")
        archive.writestr(zipfile.ZipInfo(info + "/RECORD", date_time=(2026, 1, 1, 0, 0, 0)),
                         "\n".join(records) + "\n")
