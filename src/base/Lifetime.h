// SPDX-License-Identifier: Apache-2.0
#pragma once
// Lifetime: a token that lives exactly as long as the object that holds it. Tweens, routines and
// timed calls keep a weak reference to their target's token, so that work for a destroyed object is
// dropped instead of touching freed memory. Copies get a fresh token: a copy is another object.

#include <memory>

namespace sc {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) : token_(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    virtual ~Lifetime() = default;

    std::weak_ptr<const void> LifeToken() const { return token_; }

private:
    std::shared_ptr<char> token_;
};

}  // namespace sc
