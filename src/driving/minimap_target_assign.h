#pragma once
// Marks a minimap target; enabling it does nothing of its own.

#include "engine/component.h"

namespace driving {

class MiniMapTargetAssign : public eng::Behaviour {};

}  // namespace driving
