"""Shared pieces of the benchmark scripts in bench/: BD-rate, the encoder's SUMMARY table, timed
encoder runs and the developer test sequences.

BD-rate: piecewise cubic (monotone Hermite) interpolation of log-rate over PSNR, integrated over
the common PSNR range of the two curves.
"""

import math
import os
import re
import resource
import shutil
import subprocess
import sys

SEQUENCE_NAME = re.compile(r"^[^_].*_(\d+)x(\d+)_(\d+)fps_(\d+)f(_10bit)?\.yuv\.xz$")
RAW_VIDEO = re.compile(r"\.yuv(\.xz)?$")
SUMMARY_ROW = re.compile(r"^\s*(?:Average:)?\s*(\d+)\s+a\s+(\d+(?:\.\d+)?)\s+(\d+(?:\.\d+)?)")


def fail(message):
    print("Error: " + message, file=sys.stderr)
    sys.exit(1)


def pchip_slopes(x, y):
    """Derivatives of the monotone piecewise cubic Hermite interpolant (Fritsch-Carlson) at the knots."""
    n = len(x)
    h = [x[k + 1] - x[k] for k in range(n - 1)]
    delta = [(y[k + 1] - y[k]) / h[k] for k in range(n - 1)]
    if n == 2:
        return [delta[0], delta[0]]
    d = [0.0] * n
    for k in range(1, n - 1):
        if delta[k - 1] * delta[k] > 0:
            w1, w2 = 2 * h[k] + h[k - 1], h[k] + 2 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])

    def end(h0, h1, d0, d1):
        s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
        if s * d0 <= 0:
            return 0.0
        if d0 * d1 < 0 and abs(s) > abs(3 * d0):
            return 3 * d0
        return s

    d[0] = end(h[0], h[1], delta[0], delta[1])
    d[-1] = end(h[-1], h[-2], delta[-1], delta[-2])
    return d


def pchip_integral(x, y, lo, hi):
    """Integral of the interpolant over [lo, hi] within [x[0], x[-1]]; Simpson's rule is exact on cubics."""
    d = pchip_slopes(x, y)
    total = 0.0
    for k in range(len(x) - 1):
        a, b = max(lo, x[k]), min(hi, x[k + 1])
        if b <= a:
            continue
        hk = x[k + 1] - x[k]

        def f(t):
            s = (t - x[k]) / hk
            return ((2 * s**3 - 3 * s**2 + 1) * y[k] + (s**3 - 2 * s**2 + s) * hk * d[k]
                    + (-2 * s**3 + 3 * s**2) * y[k + 1] + (s**3 - s**2) * hk * d[k + 1])

        total += (b - a) / 6 * (f(a) + 4 * f((a + b) / 2) + f(b))
    return total


def bd_rate(ref, test):
    """BD-rate in percent of test against ref, each a list of (rate, psnr); None without common PSNR range."""
    curves = []
    for points in (ref, test):
        points = sorted(points, key=lambda p: p[1])
        psnr = [p for _, p in points]
        if len(points) < 2 or any(b <= a for a, b in zip(psnr, psnr[1:])) or any(r <= 0 for r, _ in points):
            return None
        curves.append((psnr, [math.log(r) for r, _ in points]))
    lo = max(c[0][0] for c in curves)
    hi = min(c[0][-1] for c in curves)
    if hi <= lo:
        return None
    diff = (pchip_integral(*curves[1], lo, hi) - pchip_integral(*curves[0], lo, hi)) / (hi - lo)
    return (math.exp(diff) - 1) * 100


def parse_summary(output):
    """(bitrate in kbit/s, Y-PSNR) of the first row after the SUMMARY heading."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("SUMMARY"):
            for row in lines[i + 1:]:
                m = SUMMARY_ROW.match(row)
                if m:
                    return float(m.group(2)), float(m.group(3))
            break
    return None


def children_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def encode(cmd, work):
    """Runs one encoding in a fresh folder; returns (CPU seconds, user + system, of the run, output)."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    start = children_cpu_seconds()
    try:
        result = subprocess.run(cmd, cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    except OSError as e:
        fail(f"cannot run {cmd[0]}: {e.strerror}")
    seconds = children_cpu_seconds() - start
    if result.returncode != 0:
        tail = "\n".join((result.stdout + result.stderr).splitlines()[-15:])
        fail(f"encoder exited with {result.returncode}: {' '.join(cmd)}\n{tail}")
    return seconds, result.stdout


def parse_sequence_name(name):
    """(width, height, fps, frames, bit depth) of a sequence file name, or None."""
    m = SEQUENCE_NAME.match(name)
    if not m:
        return None
    w, h, fps, frames = map(int, m.groups()[:4])
    if min(w, h, fps, frames) <= 0:
        return None
    return w, h, fps, frames, 10 if m.group(5) else 8


def unpacked_size(path):
    """Bytes of the unpacked xz file (xz --robot --list), or None when xz cannot read it."""
    result = subprocess.run(["xz", "--robot", "--list", "--", path], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    for line in result.stdout.splitlines():
        fields = line.split("\t")
        if result.returncode == 0 and fields[0] == "totals":
            return int(fields[4])
    return None


def find_sequences(folders, only):
    """Every sequence of the folders, in name order per folder: (path, name, w, h, fps, frames, bit depth).

    Stops on a video file whose name or size does not read as a sequence; lists other files."""
    sequences, others, bad = [], [], []
    for folder in folders:
        if not os.path.isdir(folder):
            fail(f"no test data folder {folder}")
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not RAW_VIDEO.search(name):
                others.append(path)
                continue
            if only and not any(name.startswith(o) for o in only):
                continue
            info = parse_sequence_name(name)
            if info is None:
                bad.append(f"{path}: the name does not read as NAME_<W>x<H>_<FPS>fps_<N>f[_10bit].yuv.xz")
                continue
            w, h, _, frames, bit_depth = info
            want = w * h * 3 // 2 * frames * (2 if bit_depth > 8 else 1)
            have = unpacked_size(path)
            if have != want:
                bad.append(f"{path}: {'not an xz file' if have is None else f'{have} bytes unpacked'}, "
                           f"its name gives {want} ({w}x{h} 4:2:0, {frames} pictures, {bit_depth} bits)")
                continue
            sequences.append((path, name, *info))
    if bad:
        fail("these files cannot be benchmarked:\n  " + "\n  ".join(bad))
    if others:
        print("not sequences, not used: " + ", ".join(others), file=sys.stderr)
    if not sequences:
        fail(f"no NAME_<W>x<H>_<FPS>fps_<N>f[_10bit].yuv.xz sequences in {', '.join(folders)}")
    names = [s[1] for s in sequences]
    if len(set(names)) != len(names):
        fail("two folders hold sequences of the same name")
    return sequences


def unpack(path, folder):
    """The sequence at path unpacked with xz into folder; returns the path of the .yuv file."""
    yuv = os.path.join(folder, os.path.basename(path)[:-3])
    with open(yuv, "wb") as out:
        subprocess.run(["xz", "-dc", "--", path], stdout=out, check=True)
    return yuv


def default_testdata():
    """The developer test sequences beside the checkout."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "shared", "testdata")


def bit_depth_options(bit_depth):
    """Encoder options for a sequence of bit_depth bits (the 8-bit configuration files name Main)."""
    return [] if bit_depth == 8 else [f"--InputBitDepth={bit_depth}", "--Profile=main10"]
