#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs each measurement of docs/PERFORMANCE.md with its reference in the same run, and writes it.

    python3 bench/bench_report.py [--build build] [--out docs/PERFORMANCE.md] [--runs N]

Every row sets our figure beside a reference measured in the same run, like with like: whole
processes against whole processes, each started the same way (posix_spawn, stdin from /dev/null,
output to a pipe), and their CPU time and peak memory read from wait4.

  start-up        soundcards --headless on the main scene, from the process start to its line
                  "First frame done: MainScene", against build/sc_startup_floor (the same libraries,
                  the same offscreen window, one frame presented) to its own line; runs alternate.
  window          soundcards --stats in a window on Xvfb (started here on a free display) through
                  bench/window_tour.txt; each phase's CPU share and frames drawn come from the
                  app's own per-second counters. Peak memory is the run's; its reference is the same
                  tour headless.
  every pack      bench/packs_tour.txt in a window: the resident memory after each pack's deck.
  small clips     build/sc_play_clip CLIP 10 (the app's video system, every picture uploaded)
                  against ffmpeg -threads 1 -stream_loop 9 -i CLIP -f null -.
  1080p clip      what playing a 10 s 1080p clip adds to the app (headless, the clip played to its
                  end, minus the same run waiting out its length) against what decoding it adds to
                  ffmpeg (decoding it, minus opening it and stopping at once).
  download        bench/StorageBench.cpp's large-file benchmark, when the file is there.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLIP_DIR = os.path.join(tempfile.gettempdir(), "soundcards-bench-clips-1")
DEMO_CLIP = "pack1_video_01.mp4"
LOG_TIME = re.compile(r"^\[(\d\d):(\d\d):(\d\d)\.(\d\d\d)\]")
STATS = re.compile(r"Stats: (\d+) frames, (\d+) drawn, (\d+) skipped, CPU ([\d.]+) ms \(([\d.]+)% of a core\)")


class Child:
    """A process started the way every measured process is, with its output read line by line."""

    def __init__(self, args, env=None, cwd=None, on_line=None):
        self.args = args
        start = time.monotonic()
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env, cwd=cwd)
        self.lines = []
        self.marks = {}  # text -> seconds from the start when a line with it arrived
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            now = time.monotonic() - start
            self.lines.append((now, line))
            if on_line:
                on_line(self, now, line)
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.wall = time.monotonic() - start
        self.code = os.waitstatus_to_exitcode(status)
        self.cpu = usage.ru_utime + usage.ru_stime
        self.peak_mib = usage.ru_maxrss / 1024.0
        self.switches = usage.ru_nvcsw + usage.ru_nivcsw

    def first(self, text):
        for at, line in self.lines:
            if text in line:
                return at
        return None

    def check(self):
        if self.code != 0:
            tail = "\n".join(line for _, line in self.lines[-25:])
            sys.exit("%s failed (exit %d):\n%s" % (" ".join(self.args), self.code, tail))
        return self


def median(values):
    return statistics.median(values) if values else float("nan")


def app_env(extra=None):
    env = dict(os.environ)
    env.update({"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy"})
    env.update(extra or {})
    return env


def fresh_data(work, name, clip=None, clip_name=DEMO_CLIP):
    data = os.path.join(work, name)
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    if clip:
        shutil.copyfile(clip, os.path.join(data, clip_name))
    return data


def soundcards(b, data, script, headless=True, extra=(), log_level="info"):
    args = [b.app, "--scene", "MainScene", "--content", b.content, "--data-dir", data,
            "--script", script, "--log-level", log_level]
    if headless:
        args.append("--headless")
    return args + list(extra)


# ---- start-up -----------------------------------------------------------------------------------

def measure_startup(b, work, runs):
    script = os.path.join(work, "quit.txt")
    with open(script, "w") as f:
        f.write("wait 0.02\nquit\n")
    marker = "First frame done"
    ours, floor, ours_exit, floor_exit = [], [], [], []
    for _ in range(runs):
        data = fresh_data(work, "startup-data")
        app = Child(soundcards(b, data, script), env=app_env(), cwd=work).check()
        ref = Child([b.floor], env=app_env(), cwd=work).check()
        for child, to_marker, to_exit in ((app, ours, ours_exit), (ref, floor, floor_exit)):
            at = child.first(marker)
            if at is None:
                sys.exit("%s printed no \"%s\" line" % (child.args[0], marker))
            to_marker.append(at * 1000)
            to_exit.append(child.wall * 1000)
    # What one atlas page of the first screen costs: its decoding, and its texture.
    page = os.path.join(b.content, "Images", "Cards_0.png")
    decode, texture = [], []
    for _ in range(3):
        out = Child([b.floor, "--decode", page], env=app_env(), cwd=work).check()
        m = re.search(r"decode ([\d.]+) ms, texture ([\d.]+) ms", out.lines[-1][1])
        if m:
            decode.append(float(m.group(1)))
            texture.append(float(m.group(2)))
    return {"ours_ms": median(ours), "floor_ms": median(floor), "ours_exit_ms": median(ours_exit),
            "floor_exit_ms": median(floor_exit), "ours_all": ours, "floor_all": floor,
            "page_decode_ms": median(decode), "page_texture_ms": median(texture)}


# ---- window -------------------------------------------------------------------------------------

class Xvfb:
    """Xvfb on a display it picks itself among the free ones."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            sys.exit("Xvfb is not installed (scripts/bootstrap.sh installs it)")
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            self.proc.kill()
            sys.exit("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def window_env(display, extra=None):
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    env.update({"DISPLAY": display, "SDL_AUDIODRIVER": "dummy"})
    env.update(extra or {})
    return env


def log_seconds(line):
    m = LOG_TIME.match(line)
    if not m:
        return None
    h, mi, s, ms = (int(x) for x in m.groups())
    return h * 3600 + mi * 60 + s + ms / 1000.0


def phases_of(child, names):
    """Per phase (between the screenshots that start them): per-second counters that lie whole
    inside it, after its first second."""
    marks = []
    for _, line in child.lines:
        if "Screenshot written: phase-" in line:
            name = line.split("phase-")[1].split(".png")[0]
            marks.append((name, log_seconds(line)))
    seconds = []
    for _, line in child.lines:
        m = STATS.search(line)
        t = log_seconds(line)
        if m and t is not None:
            seconds.append((t, int(m.group(1)), int(m.group(2)), float(m.group(5))))
    out = {}
    for i, (name, start) in enumerate(marks):
        end = marks[i + 1][1] if i + 1 < len(marks) else float("inf")
        inside = [s for s in seconds if s[0] - 1.0 >= start + 1.0 and s[0] <= end]
        if not inside:  # a short phase: every second that ends inside it
            inside = [s for s in seconds if start < s[0] <= end]
        out[name] = {
            "cpu_pct": median([s[3] for s in inside]),
            "drawn_per_s": median([s[2] for s in inside]),
            "frames_per_s": median([s[1] for s in inside]),
            "seconds": len(inside),
        }
    missing = [n for n in names if n not in out]
    if missing:
        sys.exit("the window tour marked no phase %s" % ", ".join(missing))
    return out


def renderer_of(child):
    for _, line in child.lines:
        if "Renderer:" in line:
            return line.split("Renderer:")[1].strip()
    return "?"


def card_page_mib(content):
    """The decoded size of the card atlas's largest page, from its PNG header."""
    with open(os.path.join(content, "Images", "Cards.json")) as f:
        pages = json.load(f)["pages"]
    most = 0
    for page in pages:
        with open(os.path.join(content, "Images", page), "rb") as f:
            head = f.read(24)
        most = max(most, int.from_bytes(head[16:20], "big") * int.from_bytes(head[20:24], "big"))
    return most * 4 / 2**20


def measure_window(b, work, runs):
    tour = os.path.join(ROOT, "bench", "window_tour.txt")
    clip = os.path.join(b.content, "bucket", "videos", DEMO_CLIP)
    names = ["idle-packs", "scroll", "dock", "idle-docked", "play"]
    xvfb = Xvfb()
    try:
        tours = []
        for _ in range(runs):
            data = fresh_data(work, "window-data", clip)
            tours.append(Child(soundcards(b, data, tour, headless=False, extra=["--stats"]),
                               env=window_env(xvfb.display), cwd=work).check())
        phases = [phases_of(t, names) for t in tours]
        result = {"renderer": renderer_of(tours[0]), "display": xvfb.display,
                  "peak_mib": median([t.peak_mib for t in tours]), "phases": {}}
        for name in names:
            result["phases"][name] = {k: median([p[name][k] for p in phases])
                                      for k in ("cpu_pct", "drawn_per_s", "frames_per_s")}

        # The same idle pack screen drawn through OpenGL (here Mesa's CPU rasteriser).
        idle = os.path.join(work, "idle.txt")
        with open(idle, "w") as f:
            f.write("wait 1\nscreenshot phase-idle-packs.png\nwait 5\nscreenshot phase-end.png\n"
                    "quit\n")
        gl = Child(soundcards(b, fresh_data(work, "gl-data"), idle, headless=False,
                              extra=["--stats"]),
                   env=window_env(xvfb.display, {"SDL_RENDER_DRIVER": "opengl"}), cwd=work).check()
        result["opengl"] = {"renderer": renderer_of(gl),
                            "idle_cpu_pct": phases_of(gl, ["idle-packs"])["idle-packs"]["cpu_pct"],
                            "peak_mib": gl.peak_mib}

        # Every pack once, with the resident memory read at each deck.
        rss = {}

        def sample(child, _now, line):
            m = re.search(r"Screenshot written: pack-(\w+)\.png", line)
            if m:
                with open("/proc/%d/status" % child.proc.pid) as status:
                    for row in status:
                        if row.startswith("VmRSS:"):
                            rss[m.group(1)] = int(row.split()[1]) / 1024.0

        packs = Child(soundcards(b, fresh_data(work, "packs-data"),
                                 os.path.join(ROOT, "bench", "packs_tour.txt"), headless=False,
                                 log_level="debug"),
                      env=window_env(xvfb.display), cwd=work, on_line=sample).check()
        result["packs"] = {"rss_mib": rss, "peak_mib": packs.peak_mib,
                           "dropped": sum("Atlas page dropped" in l for _, l in packs.lines),
                           "budget_mib": 3 * 2048 * 1600 * 4 / 2**20,
                           "page_mib": card_page_mib(b.content)}
    finally:
        xvfb.close()

    headless = [Child(soundcards(b, fresh_data(work, "headless-data", clip), tour),
                      env=app_env(), cwd=work).check().peak_mib for _ in range(runs)]
    result["headless_peak_mib"] = median(headless)
    return result


# ---- clips --------------------------------------------------------------------------------------

def make_clip(width, height, seconds):
    os.makedirs(CLIP_DIR, exist_ok=True)
    suffix = "" if seconds == 4 else "-%ds" % seconds
    path = os.path.join(CLIP_DIR, "clip-%dx%d%s.mp4" % (width, height, suffix))
    if os.path.exists(path):
        return path
    temp = os.path.join(CLIP_DIR, ".tmp-%d-%s" % (os.getpid(), os.path.basename(path)))
    subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=%dx%d:rate=30:duration=%d" % (width, height, seconds), "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=48000:duration=%d" % seconds, "-c:v", "libx264",
         "-preset", "fast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-shortest", temp],
        check=True)
    os.replace(temp, path)
    return path


def ffmpeg(*args):
    return ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"] + list(args)


def measure_small_clips(b, work, runs):
    rows = []
    for width, height in ((640, 360), (1280, 720)):
        clip = make_clip(width, height, 4)
        ours, ref = [], []
        for _ in range(runs):
            ours.append(Child([b.play_clip, clip, "10"], env=app_env(), cwd=work).check())
            ref.append(Child(ffmpeg("-threads", "1", "-stream_loop", "9", "-i", clip, "-f", "null",
                                    "-"), cwd=work).check())
        rows.append({"size": "%dx%d" % (width, height),
                     "ours_s": median([c.wall for c in ours]), "ref_s": median([c.wall for c in ref]),
                     "ours_cpu_s": median([c.cpu for c in ours]),
                     "ref_cpu_s": median([c.cpu for c in ref]),
                     "ours_switches": median([c.switches for c in ours]),
                     "ref_switches": median([c.switches for c in ref])})
    return rows


def measure_1080p(b, work, runs):
    clip = make_clip(1920, 1080, 10)
    docked = ("wait 0.2\ntap PackSelector.buttonStart\nwait 1\ndrag Deck.card[0] 0 -260 0.5\n"
              "wait 1\nexpect SoundCardDeck.isDocked == true\n")
    play = os.path.join(work, "play1080.txt")
    idle = os.path.join(work, "idle1080.txt")
    with open(play, "w") as f:
        f.write(docked + "tap SoundCardDeck.buttonPlay\nwait-until log ~ \"End Video\" 30\nquit\n")
    with open(idle, "w") as f:
        f.write(docked + "wait 10.1\nquit\n")  # the clip's length and the frames its start takes
    played, waited, decoded, opened = [], [], [], []
    for _ in range(runs):
        played.append(Child(soundcards(b, fresh_data(work, "p-data", clip), play),
                            env=app_env(), cwd=work).check())
        waited.append(Child(soundcards(b, fresh_data(work, "i-data", clip), idle),
                            env=app_env(), cwd=work).check())
        decoded.append(Child(ffmpeg("-threads", "1", "-i", clip, "-f", "null", "-"),
                             cwd=work).check())
        opened.append(Child(ffmpeg("-threads", "1", "-i", clip, "-t", "0", "-f", "null", "-"),
                            cwd=work).check())
    return {"play_cpu_s": median([c.cpu for c in played]),
            "idle_cpu_s": median([c.cpu for c in waited]),
            "ffmpeg_cpu_s": median([c.cpu for c in decoded]),
            "ffmpeg_open_cpu_s": median([c.cpu for c in opened]),
            "play_peak_mib": median([c.peak_mib for c in played])}


# ---- download -----------------------------------------------------------------------------------

def measure_download(b):
    source = os.path.join(ROOT, "bench", "StorageBench.cpp")
    if not os.path.exists(source):
        return {"note": "bench/StorageBench.cpp is not in this tree"}
    if not os.path.exists(b.bench):
        return {"note": "%s is not built" % b.bench}
    out = subprocess.run([b.bench, "--benchmark_filter=Storage.*Large", "--benchmark_format=json"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=app_env(), cwd=ROOT)
    try:
        runs = [r for r in json.loads(out.stdout.decode())["benchmarks"]
                if r.get("run_type", "iteration") == "iteration"]
    except (ValueError, KeyError):
        return {"note": "the storage benchmark gave no results (exit %d)" % out.returncode}
    if not runs:
        return {"note": "the storage benchmark has no large-file case"}
    r = runs[0]
    ours = next((r[k] for k in ("client_ms", "ours_ms") if k in r), None)
    ref = next((r[k] for k in ("curl_tool_ms", "curl_ms", "reference_ms") if k in r), None)
    if ours is None or ref is None:
        return {"note": "%s reports no client and curl times" % r.get("name", "?")}
    return {"name": r.get("name", "?"), "ours_ms": ours, "ref_ms": ref}


# ---- the report ---------------------------------------------------------------------------------

def machine():
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = "?"
    try:
        with open("/proc/meminfo") as f:
            mem = "%.0f GiB" % (int(f.readline().split()[1]) / 1024 / 1024)
    except OSError:
        pass
    return "%s, %d logical CPUs, %s RAM; %s %s" % (model, os.cpu_count() or 0, mem,
                                                    platform.system(), platform.release())


def fmt(value, unit, digits=1):
    if value is None or value != value:
        return "n/a"
    return ("%." + str(digits) + "f %s") % (value, unit)


def ratio(ours, ref):
    return "%.2fx" % (ours / ref) if ref and ref == ref and ours == ours else "n/a"


def verdict(ok):
    return "met" if ok else "**missed**"


def write_report(path, r, runs, started, load_before, load_after):
    s, w, clips, hd, dl = r["startup"], r["window"], r["clips"], r["1080p"], r["download"]
    ph = w["phases"]
    rows = []
    idle, docked = ph["idle-packs"]["cpu_pct"], ph["idle-docked"]["cpu_pct"]
    rows.append(("Idle pack screen in a window (nothing changes on screen), CPU",
                 "%.1f%% of a core" % idle, "0 (nothing to draw)", "n/a", "under 2% of one core",
                 verdict(idle < 2)))
    rows.append(("Docked deck, idle, in a window, CPU", "%.1f%% of a core" % docked,
                 "0 (nothing to draw)", "n/a", "under 2%", verdict(docked < 2)))
    start_ratio = s["ours_ms"] / s["floor_ms"]
    rows.append(("Process start to the main scene's first frame, headless",
                 fmt(s["ours_ms"], "ms"), "%s (sc_startup_floor)" % fmt(s["floor_ms"], "ms"),
                 ratio(s["ours_ms"], s["floor_ms"]), "at most 2x", verdict(start_ratio <= 2)))
    for c in clips:
        q = c["ours_s"] / c["ref_s"]
        rows.append(("Clip %s decoded and uploaded, 10 plays (wall time)" % c["size"],
                     fmt(c["ours_s"], "s", 2),
                     "%s (ffmpeg -threads 1 -stream_loop 9)" % fmt(c["ref_s"], "s", 2),
                     ratio(c["ours_s"], c["ref_s"]), "at most 1.1x", verdict(q <= 1.1)))
    adds = hd["play_cpu_s"] - hd["idle_cpu_s"]
    ffadds = hd["ffmpeg_cpu_s"] - hd["ffmpeg_open_cpu_s"]
    rows.append(("1080p 10 s clip, CPU that playback adds to the app",
                 fmt(adds, "s", 2), "%s (ffmpeg decoding it)" % fmt(ffadds, "s", 2),
                 ratio(adds, ffadds), "at most 1.1x", verdict(adds / ffadds <= 1.1)))
    if "ours_ms" in dl:
        rows.append(("50 MB loopback download with the flush to disk",
                     fmt(dl["ours_ms"], "ms"), "%s (curl -s -o FILE URL)" % fmt(dl["ref_ms"], "ms"),
                     ratio(dl["ours_ms"], dl["ref_ms"]), "at most 1.2x, durable",
                     verdict(dl["ours_ms"] / dl["ref_ms"] <= 1.2)))
    else:
        rows.append(("50 MB loopback download with the flush to disk", "not measured",
                     "curl -s -o FILE URL", "n/a", "at most 1.2x, durable", dl["note"]))
    rows.append(("Peak memory in a window, demo clip playing", fmt(w["peak_mib"], "MiB"),
                 "%s (the same tour headless)" % fmt(w["headless_peak_mib"], "MiB"),
                 ratio(w["peak_mib"], w["headless_peak_mib"]), "under 150 MiB",
                 verdict(w["peak_mib"] < 150)))
    rss = w["packs"]["rss_mib"]
    first, last = rss.get("1"), rss.get("6")
    # Bounded: over the last three packs (six pages more) the memory moves by less than a page.
    late = [rss[k] for k in ("4", "5", "6") if k in rss]
    spread = max(late) - min(late) if len(late) == 3 else float("nan")
    rows.append(("Memory after opening every pack once (window)",
                 "%s after pack 6; packs 4 to 6 within %.0f MiB" % (fmt(last, "MiB"), spread),
                 "%s after pack 1; page budget %.1f MiB" % (fmt(first, "MiB"),
                                                            w["packs"]["budget_mib"]),
                 ratio(last, first), "bounded: least recently used pages out",
                 verdict(spread == spread and spread < w["packs"]["page_mib"])))

    out = []
    out.append("# Performance")
    out.append("")
    out.append("Written by `make bench-report` (bench/bench_report.py) on %s; each figure is the "
               "median of %d runs, and each reference was measured in the same run, alternating "
               "with ours, as a whole process started the same way. Do not edit by hand." %
               (started, runs))
    out.append("")
    out.append("Machine: %s. Load average %s before, %s after (other work shares the machine)." %
               (machine(), load_before, load_after))
    out.append("Window runs: Xvfb %s at 1920x1080, renderer %s." % (w["display"], w["renderer"]))
    out.append("")
    out.append("| measure | ours | reference (same run) | ratio | aim | |")
    out.append("|---|---|---|---|---|---|")
    for row in rows:
        out.append("| " + " | ".join(row) + " |")
    out.append("")
    out.append("## The window tour, phase by phase")
    out.append("")
    out.append("From the app's `--stats` lines (medians of the whole seconds inside each phase, "
               "after its first); CPU is the whole process, every thread.")
    out.append("")
    out.append("| phase | frames run / s | frames drawn / s | CPU, % of a core |")
    out.append("|---|---|---|---|")
    for name in ("idle-packs", "scroll", "dock", "idle-docked", "play"):
        p = ph[name]
        out.append("| %s | %.0f | %.0f | %.1f |" % (name, p["frames_per_s"], p["drawn_per_s"],
                                                   p["cpu_pct"]))
    gl = w["opengl"]
    out.append("")
    out.append("With OpenGL forced (`SDL_RENDER_DRIVER=opengl`, renderer %s), the idle pack screen "
               "costs %.1f%% of a core, and the idle run peaks at %s." %
               (gl["renderer"], gl["idle_cpu_pct"], fmt(gl["peak_mib"], "MiB")))
    out.append("")
    out.append("## Details")
    out.append("")
    out.append("- Start-up: ours %s to the first frame and %s to exit; the floor %s and %s. "
               "All runs, ours: %s ms; floor: %s ms." %
               (fmt(s["ours_ms"], "ms"), fmt(s["ours_exit_ms"], "ms"), fmt(s["floor_ms"], "ms"),
                fmt(s["floor_exit_ms"], "ms"), ", ".join("%.0f" % v for v in s["ours_all"]),
                ", ".join("%.0f" % v for v in s["floor_all"])))
    out.append("- One card atlas page (Cards_0.png) takes %s to decode on one core and %s to "
               "become a texture in fresh memory (sc_startup_floor --decode)." %
               (fmt(s["page_decode_ms"], "ms"), fmt(s["page_texture_ms"], "ms")))
    for c in clips:
        out.append("- Clip %s, 10 plays: CPU %s against %s (%s); context switches %d against %d." %
                   (c["size"], fmt(c["ours_cpu_s"], "s", 2), fmt(c["ref_cpu_s"], "s", 2),
                    ratio(c["ours_cpu_s"], c["ref_cpu_s"]), c["ours_switches"],
                    c["ref_switches"]))
    out.append("- 1080p clip: the app played it in %s of CPU and waited out its length in %s; "
               "ffmpeg decoded it in %s and opened it in %s. Whole processes: %s. The playing "
               "run peaked at %s." %
               (fmt(hd["play_cpu_s"], "s", 2), fmt(hd["idle_cpu_s"], "s", 2),
                fmt(hd["ffmpeg_cpu_s"], "s", 2), fmt(hd["ffmpeg_open_cpu_s"], "s", 2),
                ratio(hd["play_cpu_s"], hd["ffmpeg_cpu_s"]), fmt(hd["play_peak_mib"], "MiB")))
    out.append("- Every pack once: resident memory at each deck %s; the run peaked at %s and "
               "dropped %d atlas pages." %
               (", ".join("%s %.0f MiB" % (k, v) for k, v in sorted(rss.items())),
                fmt(w["packs"]["peak_mib"], "MiB"), w["packs"]["dropped"]))
    if "name" in dl:
        out.append("- Download: %s." % dl["name"])
    out.append("")
    notes_path = os.path.join(ROOT, "bench", "PERFORMANCE_NOTES.md")
    if os.path.exists(notes_path):
        with open(notes_path) as f:
            out.append(f.read().rstrip())
        out.append("")
    with open(path, "w") as f:
        f.write("\n".join(out))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "PERFORMANCE.md"))
    parser.add_argument("--runs", type=int, default=5)
    a = parser.parse_args()
    a.build = os.path.abspath(a.build)  # the runs start in a folder of their own

    class Binaries:
        pass

    b = Binaries()
    b.app = os.path.join(a.build, "soundcards")
    b.floor = os.path.join(a.build, "sc_startup_floor")
    b.play_clip = os.path.join(a.build, "sc_play_clip")
    b.bench = os.path.join(a.build, "soundcards_bench")
    b.content = os.path.join(a.build, "content")
    for path in (b.app, b.floor, b.play_clip, b.content):
        if not os.path.exists(path):
            sys.exit("%s is missing: build first (make bench-report builds it)" % path)

    started = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    load_before = "%.1f" % os.getloadavg()[0]
    results = {}
    with tempfile.TemporaryDirectory(prefix="sc-bench-report-") as work:
        print("start-up ...", flush=True)
        results["startup"] = measure_startup(b, work, max(a.runs, 5) + 4)
        print("window (Xvfb) ...", flush=True)
        results["window"] = measure_window(b, work, max(1, a.runs // 2))
        print("small clips ...", flush=True)
        results["clips"] = measure_small_clips(b, work, a.runs + 2)  # the noisiest rows
        print("1080p clip ...", flush=True)
        results["1080p"] = measure_1080p(b, work, a.runs)
        print("download ...", flush=True)
        results["download"] = measure_download(b)
    load_after = "%.1f" % os.getloadavg()[0]
    rows = write_report(a.out, results, a.runs, started, load_before, load_after)
    for row in rows:
        print("%-62s %-28s %-8s %s" % (row[0][:62], row[1][:28], row[3], row[5]))
    print("wrote", a.out)


if __name__ == "__main__":
    main()
