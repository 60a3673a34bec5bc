// SPDX-License-Identifier: Apache-2.0
#pragma once
// ExceptionText: "type: what()" for a caught exception, for the log lines of the routine and timer
// schedulers, which end a failed step instead of letting it reach the frame loop.

#include <exception>
#include <string>

namespace sc {

std::string ExceptionText(const std::exception_ptr& error);

}  // namespace sc
