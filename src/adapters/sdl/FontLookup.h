// SPDX-License-Identifier: Apache-2.0
#pragma once
// Finds the text faces through fontconfig, as every Linux desktop does: a face that covers Korean
// (the interface shows Hangul), preferring the rounded Nanum faces the interface was drawn with,
// then the other Nanum faces and Noto Sans CJK, then any installed face that covers Korean.

#include <string>

namespace sc {

struct FontFiles;

// The regular and bold files; an empty string for one that no installed face provides.
FontFiles FindCjkFonts();

}  // namespace sc
