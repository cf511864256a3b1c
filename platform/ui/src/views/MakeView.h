#pragma once

#include <memory>
#include <utility>

#include "ui/View.h"

namespace ui::detail {

// A view of type V made from `args`, as a type-erased view.
template <class V, class... Args>
AnyView makeView(Args&&... args) {
  return AnyView(
      std::shared_ptr<const View>(std::make_shared<const V>(std::forward<Args>(args)...)));
}

}  // namespace ui::detail
