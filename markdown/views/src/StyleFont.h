#pragma once

#include "markdown/EnvironmentKeys.h"
#include "markdown/FontProperties.h"
#include "markdown/TextStyle.h"
#include "ui/Alignment.h"
#include "ui/SystemEnvironment.h"
#include "ui/TextAlignment.h"
#include "ui/View.h"

namespace markdown {

// The view in the font of the text style in force, if that style sets one; code, HTML and list
// markers take their font this way.
inline ui::AnyView inStyleFont(const ui::AnyView& view, const ui::Environment& env) {
  const ui::AttributeContainer a = collectedAttributes(env.get<TextStyleKey>());
  const FontProperties* p = a.get<FontPropertiesAttribute>();
  return view.font(p ? std::optional<ui::Font>(fontWithProperties(*p)) : std::nullopt);
}

// The size of the font of the text style in force, for estimates of rows not laid out yet.
inline double styleFontSize(const ui::Environment& env) {
  const ui::AttributeContainer a = collectedAttributes(env.get<TextStyleKey>());
  const FontProperties* p = a.get<FontPropertiesAttribute>();
  return p ? p->size * p->scale : FontProperties::defaultSize;
}

// Where rows stand in a stack, by the alignment of the text they hold.
inline ui::HAlign rowAlignment(ui::TextAlignment alignment) {
  switch (alignment) {
    case ui::TextAlignment::center:
      return ui::HAlign::center;
    case ui::TextAlignment::trailing:
      return ui::HAlign::trailing;
    default:
      return ui::HAlign::leading;
  }
}

}  // namespace markdown
