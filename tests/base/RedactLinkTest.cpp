// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "base/RedactLink.h"

namespace sc {
namespace {

// Runs RedactLink over pairs of a link and the text expected for it, naming the link when a pair
// differs. User information before the host becomes ***, a query with content becomes ?***, and a
// fragment disappears together with its #. A bare ? stays, and the empty string comes back empty.
TEST(RedactLink, SecretsAndTheFragmentGoTheRestStays) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://soundcards.example/privacy", "https://soundcards.example/privacy"},
        {"https://store.example/app?id=kids&token=s3cr3t", "https://store.example/app?***"},
        {"https://ann:pw@shop.example/p?ref=42#top", "https://***@shop.example/p?***"},
        {"https://ann@shop.example", "https://***@shop.example"},
        // An '@' in the path or the query is no user name.
        {"https://shop.example/@kids/page", "https://shop.example/@kids/page"},
        {"https://shop.example?to=a@b.c", "https://shop.example?***"},
        {"https://shop.example/page?", "https://shop.example/page?"},
        {"https://shop.example/a#section", "https://shop.example/a"},
        {"mailto:help@soundcards.example?subject=hi", "mailto:help@soundcards.example?***"},
        {"", ""},
    };
    for (const auto& [link, logged] : cases) EXPECT_EQ(RedactLink(link), logged) << link;
}

}  // namespace
}  // namespace sc
