// SPDX-License-Identifier: Apache-2.0
#pragma once
// A link made fit for the log: a user name or password in it and its query (which may carry a
// token) become "***", and its fragment goes, as the storage client writes the bucket's address.
// "https://ann:pw@shop.example/p?ref=42#top" is logged as "https://***@shop.example/p?***".

#include <string>
#include <string_view>

namespace sc {

std::string RedactLink(std::string_view link);

}  // namespace sc
