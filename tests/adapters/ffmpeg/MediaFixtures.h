// SPDX-License-Identifier: Apache-2.0
#pragma once
// Small media files made at test time with the ffmpeg command-line tool. Each is made once per
// machine into a cache folder under the temp directory (written to a temporary name, then
// renamed, so parallel test processes never see half a file) and its path returned.
//
//   tone.wav        1 s, 440 Hz, 44.1 kHz mono (pcm)      tone.ogg   1 s, 440 Hz, 48 kHz stereo
//   vorbis tone.mp3        1 s, 440 Hz, 44.1 kHz stereo mp3      tone.m4a   1 s, 440 Hz, 48 kHz
//   stereo aac counter.mp4     3 s, 30 fps, 64x48, luma = 2 * frame number (lossless h264), no
//   sound counter-sound.mp4  the same pictures with a 3 s 440 Hz aac track counter-444.mp4 the same
//   pictures in yuv444p (needs converting for an IYUV texture) small.mp4       2 s, 25 fps, 96x64
//   test pattern truncated.mp4   the first half of counter.mp4 (its index is at the end, so it is
//   lost) cut.mp4         the first half of counter.mp4 written with its index first: it opens, and
//                   its pictures stop part way
//   text.mp4        a text file with a video name

#include <string>

namespace sc::test {

std::string MediaFixture(const std::string& name);

// Luma value of frame `index` in the counter clips.
constexpr int CounterLuma(int index) {
    return 2 * index;
}

}  // namespace sc::test
