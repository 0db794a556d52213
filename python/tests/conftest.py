"""What the module's tests share: the command line to compare with."""

import os
import subprocess

import pytest


def convert_program():
    """hanverto-convert of the same build (ctest names it in HANVERTO_CONVERT)."""
    path = os.environ.get("HANVERTO_CONVERT")
    if not path:
        pytest.fail("HANVERTO_CONVERT names no hanverto-convert; run the tests through ctest")
    return path


def run_cli(args, data):
    """Runs hanverto-convert with `args` on `data` (standard input); returns its output. With
    --force: the module converts as told, so the command line's refusal of input plainly in
    another encoding is not what is compared."""
    done = subprocess.run([convert_program()] + list(args) + ["--force"], input=data, capture_output=True,
                          check=False)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout


@pytest.fixture
def cli():
    return run_cli
