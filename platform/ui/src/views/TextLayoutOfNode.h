#pragma once

#include "ui/SystemEnvironment.h"
#include "ui/TextMeasurer.h"
#include "ui/node/Primitive.h"

namespace ui::detail {

// How the environment sets a text that says nothing of its own.
inline TextLayoutDefaults defaultsOf(const Environment& env) {
  TextLayoutDefaults d;
  d.font = resolvedEnvironmentFont(env);
  d.lineSpacing = env.get<LineSpacingKey>();
  d.alignment = env.get<MultilineTextAlignmentKey>();
  d.imageScale = env.get<ImageScaleKey>();
  return d;
}

// The text guides of a node laid out as `layout` (none yet: the primitive's own).
inline double textGuide(const Primitive& primitive, const Node& node, const TextLayout* layout,
                        VAlign g) {
  if (!layout || layout->lines.empty()) return primitive.Primitive::guide(node, g);
  if (g == VAlign::firstTextBaseline) return layout->firstBaseline;
  if (g == VAlign::firstLineCenter) return layout->lines.front().frame.midY();
  return primitive.Primitive::guide(node, g);
}

}  // namespace ui::detail
