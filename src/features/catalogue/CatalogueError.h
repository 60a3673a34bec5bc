// SPDX-License-Identifier: Apache-2.0
#pragma once
// The error of a card catalogue that cannot be loaded or breaks the catalogue's rules. Its message
// names the file, the item where there is one, and the problem.

#include <stdexcept>
#include <string>

namespace sc {

class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sc
