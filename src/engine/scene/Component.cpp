// SPDX-License-Identifier: Apache-2.0
#include "engine/scene/Component.h"

#include "engine/scene/Node.h"

namespace sc {

// Combines a component's own flags with its node's active chain; without a node it is inactive.
Component::~Component() = default;

bool Component::ActiveAndEnabled() const {
    return enabled && !destroyed_ && node_ && node_->ActiveInHierarchy();
}

}  // namespace sc
