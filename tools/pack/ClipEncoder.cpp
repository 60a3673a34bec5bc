// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/ClipEncoder.h"

#include <vector>

#include "tools/pack/ExternalTool.h"

namespace sc::pack {

// Both functions build an argument vector for ffmpeg, run it through RunTool and judge the run by
// its exit code and captured output. Encoding always maps one video and one audio stream, adding a
// generated silent input when the source has no sound. Argument order matters, because ffmpeg
// applies options to the next input or output named.
void EncodeClip(const std::string& ffmpeg, const std::string& source, bool hasAudio,
                const std::string& out) {
    const std::string w = std::to_string(kClipWidth), h = std::to_string(kClipHeight);
    // "file:" keeps any name from being taken for a protocol or an option.
    std::vector<std::string> argv = {ffmpeg,     "-nostdin", "-y", "-loglevel",     "error",
                                     "-threads", "1",        "-i", "file:" + source};
    if (!hasAudio) argv.insert(argv.end(), {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo"});
    // Input 1 is the silent source. A 640x480 picture is scaled to 480x360, then padded by 80
    // pixels on each side.
    argv.insert(argv.end(),
                {"-map",
                 "0:v:0",
                 "-map",
                 hasAudio ? "0:a:0" : "1:a:0",
                 "-vf",
                 "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease:flags=lanczos," +
                     "pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30,format=yuv420p",
                 "-filter_threads",
                 "1",
                 "-c:v",
                 "libx264",
                 "-profile:v",
                 "baseline",
                 "-level",
                 "3.0",
                 "-preset",
                 "veryfast",
                 "-crf",
                 "26",
                 "-g",
                 "30",
                 "-x264-params",
                 "threads=1",
                 "-c:a",
                 "aac",
                 "-b:a",
                 "96k",
                 "-ar",
                 "44100",
                 "-ac",
                 "2"});
    // The silent source never ends, so the output must stop with the video.
    if (!hasAudio) argv.push_back("-shortest");
    // Dropping metadata and asking for bitexact output keeps varying details, such as encoder
    // versions, out of the file.
    argv.insert(argv.end(),
                {"-movflags", "+faststart", "-map_metadata", "-1", "-fflags", "+bitexact",
                 "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-f", "mp4", "file:" + out});
    const ToolRun run = RunTool(argv);
    if (run.exitCode != 0) throw ToolError("ffmpeg could not encode it: " + OutputTail(run.output));
}

std::string MissingEncoders(const std::string& ffmpeg) {
    const ToolRun run = RunTool({ffmpeg, "-hide_banner", "-encoders"});
    if (run.exitCode != 0) return "a working ffmpeg (" + OutputTail(run.output) + ")";
    std::string missing;
    // The spaces on both sides demand a whole word, so "libx264rgb" does not pass for "libx264".
    for (const char* encoder : {"libx264", "aac"})
        if (run.output.find(std::string(" ") + encoder + " ") == std::string::npos)
            missing += (missing.empty() ? "" : " and ") + std::string(encoder);
    return missing.empty() ? "" : "the " + missing + " encoder";
}

}  // namespace sc::pack
