/*
 * Converts a relative size to whole points against a font description, using a default-constructed
 * description when none is given.
 */
#include "markdown/RelativeSize.h"

#include <functional>

#include "foundation/Hash.h"

namespace markdown {

double RelativeSize::points(const FontProperties* relativeTo) const {
  const FontProperties p = relativeTo ? *relativeTo : FontProperties{};
  // A rem value reads the unscaled size, so it ignores the description's scale; any other unit
  // reads scaledSize.
  const double base = unit == Unit::rem ? p.size : p.scaledSize();
  return roundPoints(base * value);
}

double RelativeSize::points(const std::optional<FontProperties>& relativeTo) const {
  return points(relativeTo ? &*relativeTo : nullptr);
}

std::size_t RelativeSize::hash() const {
  std::size_t seed = std::hash<double>{}(value);
  foundation::hashCombine(seed, static_cast<std::size_t>(unit));
  return seed;
}

}  // namespace markdown
