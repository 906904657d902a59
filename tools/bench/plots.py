#!/usr/bin/env python3
"""Draws the benchmark table's curves as PNG charts.

Usage: plots.py TABLE DIR

TABLE is what velmar-bench printed (the Markdown table); DIR receives one PNG per chart. Only the
figures in the table are used: a chart whose rows the run left out (--filter, no display) is
skipped with a line on standard error.
"""

import os
import re
import sys

import matplotlib

matplotlib.use("Agg")  # files only; no display is needed
import matplotlib.pyplot as plt  # noqa: E402

UNITS = {"ns": 1e-9, "µs": 1e-6, "ms": 1e-3, "s": 1.0}
COLUMNS = ["row", "subject", "reference", "subject wall", "subject cpu", "reference wall", "reference cpu",
           "ratio wall", "ratio cpu", "notes"]


def seconds(text):
    number, unit = text.split()
    return float(number.replace(",", "")) * UNITS[unit]


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            if not line.startswith("| ") or line.startswith("| Row |"):
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split(" | ")]
            if len(cells) != len(COLUMNS):
                continue
            rows[cells[0]] = dict(zip(COLUMNS, cells))
    return rows


def save(figure, folder, name):
    path = os.path.join(folder, name)
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)
    print(path)


def culling(rows, folder):
    points = []
    for name, row in rows.items():
        found = re.fullmatch(r"Culling, 256 blocks \+ ([\d,]+) objects", name)
        if found:
            points.append((int(found.group(1).replace(",", "")), seconds(row["subject cpu"]),
                           seconds(row["reference cpu"])))
    if not points:
        return False
    points.sort()
    counts = [p[0] for p in points]
    figure, axes = plt.subplots(figsize=(7, 4.5))
    axes.plot(counts, [p[1] * 1e6 for p in points], "o-", label="DrawVisible (the quad-tree)")
    axes.plot(counts, [p[2] * 1e6 for p in points], "s--", label="every box against 6 planes")
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("objects in the world (besides 256 terrain blocks)")
    axes.set_ylabel("CPU time of one culling pass (µs)")
    axes.set_title("Culling time against object count")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    save(figure, folder, "culling.png")
    return True


def frame_steps(rows, folder):
    steps = []
    for name, row in rows.items():
        found = re.fullmatch(r'Frame, demo: step "(.+)"', name)
        if found:
            steps.append((found.group(1), seconds(row["subject cpu"]), seconds(row["subject wall"])))
    if not steps:
        return False
    figure, axes = plt.subplots(figsize=(7, 4.5))
    names = [s[0] for s in steps]
    places = range(len(steps))
    axes.barh([p + 0.2 for p in places], [s[2] * 1e3 for s in steps], height=0.4, label="wall")
    axes.barh([p - 0.2 for p in places], [s[1] * 1e3 for s in steps], height=0.4, label="main thread's CPU")
    axes.set_yticks(list(places))
    axes.set_yticklabels(names)
    axes.invert_yaxis()  # in the frame's order, first at the top
    axes.set_xlabel("ms per frame")
    whole = rows.get("Frame, demo: engine's own time")
    title = "The demo's frame split by step"
    if whole:
        title += " (whole frame %.1f ms wall)" % (seconds(whole["reference wall"]) * 1e3)
    axes.set_title(title)
    axes.grid(True, axis="x", alpha=0.3)
    axes.legend()
    save(figure, folder, "frame-steps.png")
    return True


LOADERS = [
    ("OBJ, `CModel::LoadMesh`", r"OBJ load, (?!.*beside assimp)", "subject"),
    ("OBJ, tinyobjloader", r"OBJ load, (?!.*beside assimp)", "reference"),
    ("OBJ, assimp", r"OBJ load, .*beside assimp", "reference"),
    ("MD3, `CModel::LoadMesh`", r"MD3 load", "subject"),
    ("MD3, assimp", r"MD3 load", "reference"),
    ("height map, `CTerrain::LoadHeightmap`", r"Height map", "subject"),
    ("height map, image decoded alone", r"Height map", "reference"),
]


def loads(rows, folder):
    series = {}
    for label, pattern, side in LOADERS:
        for name, row in rows.items():
            if not re.match(pattern, name):
                continue
            size = re.search(r"([\d.]+) MiB", row["notes"])
            if size:
                series.setdefault(label, []).append((float(size.group(1)), seconds(row[side + " wall"])))
    if not series:
        return False
    figure, axes = plt.subplots(figsize=(7, 4.5))
    for label, points in series.items():
        points.sort()
        axes.plot([p[0] for p in points], [p[1] * 1e3 for p in points], "o-", label=label.replace("`", ""))
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("file size (MiB)")
    axes.set_ylabel("load time, wall (ms)")
    axes.set_title("Load time against file size")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend(fontsize="small")
    save(figure, folder, "loads.png")
    return True


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    rows = read_table(sys.argv[1])
    os.makedirs(sys.argv[2], exist_ok=True)
    for chart in (culling, frame_steps, loads):
        if not chart(rows, sys.argv[2]):
            print("plots: no rows for the %s chart" % chart.__name__, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
