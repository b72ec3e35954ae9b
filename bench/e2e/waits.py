#!/usr/bin/env python3
"""The waits a clerk meets, measured end to end through the automation driver.

Runs vrn21 with an automation script, stamps each transcript line as it arrives
and reports the time between two transcript events: the wait begins at the first
event that matches `from` and ends at the first later event that matches `to`.

    waits.py VRN21 SCRIPT FROM TO [--set NAME=VALUE ...] [--fresh SRC=DST ...]
                                  [--env K=V ...] [--runs N]

FROM and TO are JSON objects matched as the end-to-end cases match events: every
field they name must be equal. ${NAME} in the script stands for the VALUE given;
each --fresh copies SRC to DST before every run (for a wait that changes its file).
The median of the runs is printed in milliseconds, with the lowest and highest, and
/usr/bin/time's peak memory of the runs.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def matches(pattern, event):
    for key, value in pattern.items():
        if isinstance(value, dict):
            if not isinstance(event.get(key), dict) or not matches(value, event[key]):
                return False
        elif event.get(key) != value:
            return False
    return True


def run_once(program, script, begin, end, env):
    with tempfile.NamedTemporaryFile(suffix=".time") as timing:
        command = ["/usr/bin/time", "-f", "%M", "-o", timing.name, program,
                   "--script", script]
        started = None
        waited = None
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                env=env, text=True)
        for line in proc.stdout:
            now = time.monotonic()
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if started is None and matches(begin, event):
                started = now
            elif started is not None and waited is None and matches(end, event):
                waited = now - started
        proc.wait()
        with open(timing.name) as f:
            peak_kib = int(f.read().split()[-1])
    if waited is None:
        sys.exit(f"{script}: the events were not seen (exit {proc.returncode})")
    return waited * 1000.0, peak_kib / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("script")
    parser.add_argument("begin")
    parser.add_argument("end")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--set", action="append", default=[])
    parser.add_argument("--fresh", action="append", default=[])
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    for pair in args.env:
        key, _, value = pair.partition("=")
        env[key] = value
    begin, end = json.loads(args.begin), json.loads(args.end)
    with open(args.script, encoding="utf-8") as f:
        text = f.read()
    for pair in args.set:
        key, _, value = pair.partition("=")
        text = text.replace("${" + key + "}", value)
    results = []
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as script:
        script.write(text)
        script.flush()
        for _ in range(args.runs):
            for pair in args.fresh:
                source, _, target = pair.partition("=")
                shutil.copyfile(source, target)
            results.append(run_once(args.program, script.name, begin, end, env))
    waits = [w for w, _ in results]
    peaks = [p for _, p in results]
    print(f"{statistics.median(waits):.1f} ms (min {min(waits):.1f}, max {max(waits):.1f}),"
          f" peak {max(peaks):.0f} MiB")


if __name__ == "__main__":
    main()
