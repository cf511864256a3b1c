// Modifiers that change how the content looks: opacity, the environment it is built in
// (fonts, colours, styles) and whether it is enabled.
#include <utility>

#include "MakeView.h"
#include "tree/Markers.h"
#include "ui/SystemEnvironment.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

class OpacityView final : public Modifier {
 public:
  OpacityView(AnyView content, double o) : Modifier(std::move(content)), o_(o) {}
  std::string name() const override { return "Opacity"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  // What cannot be seen is not read either.
  AccessibilityTraits accessibilityTraits(const Node&) const override {
    return {.hidden = o_ <= 0};
  }
  void render(const Node& node, RenderContext& context) const override {
    // Nothing to draw: a change of what is inside (a text that only sizes its neighbour) leaves
    // the window's picture as it is, and repaints nothing.
    if (o_ <= 0) return;
    context.list.add(DisplayItem::PushOpacity{o_});
    renderChildren(node, context);
    context.list.add(DisplayItem::PopOpacity{});
  }

 private:
  double o_;
};

class EnvironmentModifierView final : public Modifier {
 public:
  EnvironmentModifierView(AnyView content, std::function<Environment(const Environment&)> f)
      : Modifier(std::move(content)), f_(std::move(f)) {}
  std::string name() const override { return "Environment"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  Environment childEnvironment(const Environment& env) const override { return f_(env); }
  // Colours resolve in the scheme the content is given, not the window's: a dark panel keeps
  // its light text on a light desktop.
  void render(const Node& node, RenderContext& context) const override {
    const Node* content = node.child(0);
    const ColorScheme scheme =
        content ? content->environment().get<ColorSchemeKey>() : context.scheme;
    const ColorScheme outer = std::exchange(context.scheme, scheme);
    renderChildren(node, context);
    context.scheme = outer;
  }

 private:
  std::function<Environment(const Environment&)> f_;
};

}  // namespace

DisabledView::DisabledView(AnyView content, bool disabled)
    : Modifier(std::move(content)), disabled_(disabled) {}
Environment DisabledView::childEnvironment(const Environment& env) const {
  return disabled_ ? env.with<IsEnabledKey>(false) : env;
}

}  // namespace detail

using namespace detail;

AnyView AnyView::opacity(double value) const {
  return makeView<OpacityView>(*this, value);
}
AnyView AnyView::transformEnvironmentWith(
    std::function<Environment(const Environment&)> change) const {
  return makeView<EnvironmentModifierView>(*this, std::move(change));
}
AnyView AnyView::font(const std::optional<Font>& font) const {
  if (!font) return *this;
  return environment<FontKey>(font);
}
AnyView AnyView::foregroundColor(const std::optional<Color>& color) const {
  if (!color) return *this;
  return environment<ForegroundColorKey>(color);
}
AnyView AnyView::foregroundStyle(const Color& primary,
                                 const std::optional<Color>& secondary) const {
  return transformEnvironmentWith([primary, secondary](const Environment& e) {
    return e.with<ForegroundColorKey>(primary).with<SecondaryForegroundColorKey>(secondary);
  });
}
AnyView AnyView::tint(const Color& color) const {
  return environment<TintKey>(color);
}
AnyView AnyView::lineSpacing(double spacing) const {
  return environment<LineSpacingKey>(spacing);
}
AnyView AnyView::multilineTextAlignment(TextAlignment alignment) const {
  return environment<MultilineTextAlignmentKey>(alignment);
}
AnyView AnyView::labelStyle(LabelStyle style) const {
  return environment<LabelStyleKey>(style);
}
AnyView AnyView::buttonStyle(ButtonStyle style) const {
  return environment<ButtonStyleKey>(style);
}
AnyView AnyView::symbolRenderingMode(SymbolRenderingMode mode) const {
  return environment<SymbolRenderingModeKey>(mode);
}
AnyView AnyView::imageScale(ImageScale scale) const {
  return environment<ImageScaleKey>(scale);
}
AnyView AnyView::textSelection(TextSelectability selectability) const {
  return environment<TextSelectabilityKey>(selectability);
}
AnyView AnyView::disabled(bool isDisabled) const {
  return makeView<DisabledView>(*this, isDisabled);
}

}  // namespace ui
