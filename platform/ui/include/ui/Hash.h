#pragma once

#include "foundation/Hash.h"

namespace ui {

using foundation::hashCombine;

}  // namespace ui
