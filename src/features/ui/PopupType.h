// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace sc {

// The kinds of message dialog.
enum class PopupType { Information = 1, Update = 2, ExitConfirm = 4 };

}  // namespace sc
