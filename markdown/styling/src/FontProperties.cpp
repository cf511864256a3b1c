/*
 * Turns a font description into a concrete ui::Font and applies it to attributed text.
 * fontWithProperties multiplies size by scale, rounds to whole points and clamps into the resolved
 * font range, then picks a custom or system font and layers variants, weight and italic on it.
 * resolvingFontProperties swaps each run's FontPropertiesAttribute for the font built from it.
 * hash mixes every field fontWithProperties reads.
 */
#include "markdown/FontProperties.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/Hash.h"

namespace markdown {
namespace {

// A backend needs a real size even for a description nobody validated.
double usableSize(double points) {
  // NaN would pass through std::clamp unchanged, because every comparison with NaN is false, so it
  // is replaced by the default size first.
  if (std::isnan(points)) return FontProperties::defaultSize;
  return std::clamp(points, ui::ResolvedFont::kMinimumSize, ui::ResolvedFont::kMaximumSize);
}

}  // namespace

// std::round sends halves away from zero: 12.5 gives 13 and -12.5 gives -13.
double roundPoints(double value) {
  return std::round(value);
}

std::size_t FontProperties::hash() const {
  std::size_t seed = 0;
  // The family's index is mixed in before its payload, so which alternative the family holds
  // counts as well as its name or design.
  foundation::hashCombine(seed, family.index());
  if (const std::string* name = family.customName())
    foundation::hashCombine(seed, *name);
  else
    foundation::hashCombine(seed, static_cast<std::size_t>(family.design()));
  foundation::hashCombine(seed, static_cast<std::size_t>(familyVariant));
  foundation::hashCombine(seed, static_cast<std::size_t>(capsVariant));
  foundation::hashCombine(seed, static_cast<std::size_t>(digitVariant));
  foundation::hashCombine(seed, static_cast<std::size_t>(style));
  foundation::hashCombine(seed, static_cast<std::size_t>(weight));
  foundation::hashCombine(seed, size);
  foundation::hashCombine(seed, scale);
  return seed;
}

ui::Font fontWithProperties(const FontProperties& p) {
  // Scaling happens before rounding and clamping: size 17 at scale 1.2 gives 20.4, rounded to 20,
  // then clamped to the allowed range.
  const double s = usableSize(roundPoints(p.size * p.scale));
  ui::Font font = p.family.customName()
                      ? ui::Font::custom(*p.family.customName(), s)
                      : ui::Font::system(s, ui::Font::Weight::regular, p.family.design());
  if (p.familyVariant == FontProperties::FamilyVariant::monospaced) font = font.monospaced();
  switch (p.capsVariant) {
    case FontProperties::CapsVariant::normal:
      break;
    case FontProperties::CapsVariant::smallCaps:
      font = font.smallCaps();
      break;
    case FontProperties::CapsVariant::lowercaseSmallCaps:
      font = font.lowercaseSmallCaps();
      break;
    case FontProperties::CapsVariant::uppercaseSmallCaps:
      font = font.uppercaseSmallCaps();
      break;
  }
  if (p.digitVariant == FontProperties::DigitVariant::monospaced) font = font.monospacedDigit();
  // The system font is built at regular weight, so only another weight needs applying here.
  if (p.weight != ui::Font::Weight::regular) font = font.weight(p.weight);
  if (p.style == FontProperties::Style::italic) font = font.italic();
  return font;
}

ui::AttributedString resolvingFontProperties(const ui::AttributedString& text) {
  return text.transformingAttributes([](ui::AttributeContainer& attributes) {
    const FontProperties* p = attributes.get<FontPropertiesAttribute>();
    // Runs without a description keep whatever font they already have.
    if (!p) return;
    attributes.font = fontWithProperties(*p);
    attributes.remove<FontPropertiesAttribute>();
  });
}

}  // namespace markdown
