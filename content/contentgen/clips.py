# SPDX-License-Identifier: Apache-2.0
"""Video clips and the music through the ffmpeg command-line tool: card clips, the splash clip
and the music's Ogg Vorbis file.

Frames come from still layers that Pillow drew; ffmpeg decodes each layer once, moves the layers
(overlay with expressions) and encodes. The flags keep the output byte-identical from run to run: one encoder thread, no
creation time, bit-exact muxing.
"""

import subprocess

from .errors import ContentError

_EXACT = ["-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
          "-flags:a", "+bitexact"]


def _Run(cmd, what):
    try:
        subprocess.run(cmd, check=True, capture_output=True)
    except subprocess.CalledProcessError as e:
        tail = e.stderr.decode(errors="replace").strip().splitlines()[-6:]
        raise ContentError(f"ffmpeg failed making {what}:\n  " + "\n  ".join(tail)) from e


def _Still(index, fmt, fps):
    """A filter chain that decodes a still image once and repeats it at `fps`."""
    return f"[{index}:v]format={fmt},loop=loop=-1:size=1:start=0,setpts=N/{fps}/TB"


def CardClip(ffmpeg, background, picture, pos, audio, out, seconds=4.0, fps=30):
    """640x360 H.264 baseline + AAC stereo: the picture bobs gently over the background."""
    x, y = pos
    graph = (f"{_Still(0, 'yuv420p', fps)}[bg];{_Still(1, 'yuva420p', fps)}[pic];"
             f"[bg][pic]overlay=x='{x}+6*sin(2*PI*t*0.5)':y='{y}+10*sin(2*PI*t)':eval=frame:"
             f"format=yuv420[v]")
    cmd = [ffmpeg, "-nostdin", "-y", "-loglevel", "error", "-threads", "1",
           "-i", str(background), "-i", str(picture), "-i", str(audio),
           "-filter_complex", graph, "-filter_complex_threads", "1",
           "-map", "[v]", "-map", "2:a", "-t", f"{seconds}", "-r", str(fps),
           "-c:v", "libx264", "-profile:v", "baseline", "-level", "3.0", "-preset", "veryfast",
           "-crf", "26", "-g", str(fps), "-pix_fmt", "yuv420p", "-x264-params", "threads=1",
           "-c:a", "aac", "-aac_coder", "fast", "-b:a", "96k", "-ar", "44100", "-ac", "2",
           "-movflags", "+faststart"] + _EXACT + [str(out)]
    _Run(cmd, str(out))


def Splash(ffmpeg, background, title, sparkles, row, audio, out, seconds=2.8, fps=30):
    """1280x720 H.264 + AAC: the title drops in and settles, pictures hop, sparkles drift up."""
    inputs = [background, sparkles, title] + [p for p, _ in row]
    cmd = [ffmpeg, "-nostdin", "-y", "-loglevel", "error", "-threads", "2"]
    for path in inputs:
        cmd += ["-i", str(path)]
    cmd += ["-i", str(audio)]
    steps = [f"{_Still(0, 'yuv420p', fps)}[bg]", f"{_Still(1, 'yuva420p', fps)}[sp]",
             "[bg][sp]overlay=x=0:y='-t*160':eval=frame:format=yuv420[a0]",
             # The title falls from above and bounces to rest at y=170.
             f"{_Still(2, 'yuva420p', fps)}[ti]",
             "[a0][ti]overlay=x=140:y='if(lt(t,0.6),-220+390*(t/0.6)*(t/0.6),"
             "170-40*abs(sin(2*PI*(t-0.6)*0.9))*exp(-3*(t-0.6)))':eval=frame:format=yuv420[a1]"]
    last = "a1"
    for i, (_, x) in enumerate(row):
        delay = 0.5 + i * 0.12
        steps.append(f"{_Still(3 + i, 'yuva420p', fps)}[p{i}]")
        steps.append(f"[{last}][p{i}]overlay=x={x}:y='if(lt(t,{delay}),720,"
                     f"450-36*abs(sin(2*PI*(t-{delay})*1.1)))':eval=frame:format=yuv420[b{i}]")
        last = f"b{i}"
    steps.append(f"[{last}]format=yuv420p[v]")
    cmd += ["-filter_complex", ";".join(steps), "-map", "[v]", "-map", f"{len(inputs)}:a",
            "-t", f"{seconds}", "-r", str(fps),
            "-c:v", "libx264", "-profile:v", "high", "-preset", "veryfast", "-crf", "24",
            "-pix_fmt", "yuv420p", "-x264-params", "threads=2",
            "-c:a", "aac", "-aac_coder", "fast", "-b:a", "128k", "-ar", "44100", "-ac", "2",
            "-movflags", "+faststart"] + _EXACT + [str(out)]
    _Run(cmd, str(out))


def Music(ffmpeg, wav, out):
    """The music as Ogg Vorbis at quality 8: a fifteenth of the WAVE's size, the same to the ear,
    and the same length to the sample, so that the loop stays seamless."""
    cmd = [ffmpeg, "-nostdin", "-y", "-loglevel", "error", "-threads", "1", "-i", str(wav),
           "-c:a", "libvorbis", "-q:a", "8"] + _EXACT + [str(out)]
    _Run(cmd, str(out))


def CheckTools(ffmpeg):
    """Fails with a clear message unless ffmpeg can encode H.264 (libx264), AAC and Vorbis."""
    try:
        out = subprocess.run([ffmpeg, "-hide_banner", "-encoders"], capture_output=True,
                             text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise ContentError(f"cannot run {ffmpeg}: {e}") from e
    for enc in ("libx264", "aac", "libvorbis"):
        if f" {enc} " not in out:
            raise ContentError(f"{ffmpeg} has no {enc} encoder; install Debian's ffmpeg package")
