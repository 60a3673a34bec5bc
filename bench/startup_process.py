#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Whole-process start-up time and peak memory of the soundcards binary, headless.

    python3 bench/startup_process.py BUILD/soundcards CONTENT_DIR [--runs N]

Two runs are measured, each N times (median and worst are printed):

  main scene   started on "MainScene": from the process start until the line
               "First frame done: MainScene" arrives (the scene is built, its first-frame
               set-ups and first frame have run, the pictures of its first screens are
               loaded), and until the process has exited.
  splash       started on the splash, through its clip and fade into the main scene and one
               second of it: the peak resident memory (max RSS) of the whole run.

Headless runs use the virtual clock, so the splash takes as long as decoding it does, not its
length: start-up as the user waits for it on the real clock is BM_StartupThroughSplash in
soundcards_bench. This script measures a separate process because a forked child's peak memory
includes its parent's, so it must be started from a small one.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

MARKER = "First frame done: MainScene"


def run(binary, content, scene, script, workdir):
    script_path = os.path.join(workdir, "script.txt")
    with open(script_path, "w") as f:
        f.write(script)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    args = [binary, "--headless", "--script", script_path, "--content", content,
            "--data-dir", os.path.join(workdir, "data"), "--scene", scene, "--log-level", "info"]
    start = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    to_marker = None
    output = []
    for raw in proc.stdout:
        line = raw.decode("utf-8", "replace")
        output.append(line)
        if to_marker is None and MARKER in line:
            to_marker = time.monotonic() - start
    _, status, usage = os.wait4(proc.pid, 0)
    to_exit = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0 or to_marker is None:
        sys.exit("soundcards failed (exit %d):\n%s" % (code, "".join(output[-20:])))
    return to_marker, to_exit, usage.ru_maxrss / 1024.0


def report(name, values, unit, aim):
    print("%-34s median %8.1f %s   worst %8.1f %s   (aim < %g %s)"
          % (name, statistics.median(values), unit, max(values), unit, aim, unit))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("content")
    parser.add_argument("--runs", type=int, default=5)
    a = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sc-startup-") as workdir:
        scene, exits, scene_rss = [], [], []
        for _ in range(a.runs):
            m, e, r = run(a.binary, a.content, "MainScene", "wait 0.02\nquit\n", workdir)
            scene.append(m * 1000)
            exits.append(e * 1000)
            scene_rss.append(r)
        splash_rss = []
        for _ in range(a.runs):
            _, _, r = run(a.binary, a.content, "Splash",
                          'wait-until log ~ "%s" 30\nwait 1\nquit\n' % MARKER, workdir)
            splash_rss.append(r)

    report("main scene: start to first frame", scene, "ms", 300)
    report("main scene: start to exit", exits, "ms", 300)
    report("main scene: peak memory", scene_rss, "MB", 150)
    report("splash into main scene: peak memory", splash_rss, "MB", 150)


if __name__ == "__main__":
    main()
