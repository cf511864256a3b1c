#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/ObservableObject.h"
#include "ui/View.h"

namespace ui {

// The room a text takes, set in the environment's font, drawing nothing: what a growing
// editor is sized by. `text` is read when measured. Each change `changes` tells of measures
// the new text at the widths laid out before; only when a size or a text guide differs is the
// tree laid out again, so a key that keeps the editor's height makes no frame.
AnyView TextRoom(std::function<std::string()> text,
                 std::shared_ptr<foundation::ChangeSource> changes);

}  // namespace ui
