#!/usr/bin/python3
"""Regenerates the resources into a scratch folder and compares with the build's tree.

    test_reproducible.py <resource root> <resgen source dir>

Pictures, property lists, fonts, texts and the UI file must match byte for
byte; sounds must decode to the same samples (encoder bytes may change with a
codec update even when the signal does not).
"""
import filecmp
import os
import subprocess
import sys
import tempfile

FFMPEG = os.environ.get("TESSERA_FFMPEG") or "ffmpeg"
AUDIO = (".mp3", ".aac", ".m4a")


def decoded(p):
    return subprocess.run([FFMPEG, "-nostdin", "-v", "error", "-i", p, "-map", "0:a", "-f", "s16le",
                           "-acodec", "pcm_s16le", "-"], check=True, capture_output=True).stdout


def tree(root):
    out = set()
    for d, _dirs, files in os.walk(root):
        for f in files:
            out.add(os.path.relpath(os.path.join(d, f), root))
    return out


def main():
    root = os.path.abspath(sys.argv[1])
    resgen = os.path.join(os.path.abspath(sys.argv[2]), "resgen.py")
    with tempfile.TemporaryDirectory(prefix="resgen-again-") as again:
        subprocess.run([sys.executable, resgen, "--out", again], check=True)
        a, b = tree(root), tree(again)
        failures = ["only in the build tree: %s" % p for p in sorted(a - b)]
        failures += ["only in the rerun: %s" % p for p in sorted(b - a)]
        for rel in sorted(a & b):
            pa, pb = os.path.join(root, rel), os.path.join(again, rel)
            if filecmp.cmp(pa, pb, shallow=False):
                continue
            if rel.endswith(AUDIO) and decoded(pa) == decoded(pb):
                continue
            failures.append("differs: %s" % rel)
    for f in failures:
        print(f)
    print("%d files compared, %d differences" % (len(a | b), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
