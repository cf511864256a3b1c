/*
 * Helpers for storing window frames in user defaults as JSON and for placing frames within screens
 * or areas. decodeFrame accepts only objects with finite numeric x, y, width and height and a
 * positive size, so savedFrame returns nothing for a missing key or a damaged value. Overlap
 * between frame and screen decides which screen a frame belongs to when it is clamped, and
 * centredFrame fits a size into an area before centring it on whole pixels.
 */
#include "appkit/WindowFrame.h"

#include <algorithm>
#include <cmath>

#include "foundation/UserDefaults.h"

namespace appkit {
namespace {

double overlapArea(const ui::Rect& a, const ui::Rect& b) {
  // Width and height of the intersection; zero or negative means the rects are apart or only
  // touch. For example, (0,0,100,100) and (50,50,100,100) give 50 × 50 = 2500.
  const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
  const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

nlohmann::json encodeFrame(const ui::Rect& frame) {
  return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

std::optional<ui::Rect> decodeFrame(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  double parts[4];
  const char* keys[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto it = value.find(keys[i]);
    // is_number also accepts integers, which get<double> converts.
    if (it == value.end() || !it->is_number()) return std::nullopt;
    parts[i] = it->get<double>();
    if (!std::isfinite(parts[i])) return std::nullopt;
  }
  ui::Rect frame{parts[0], parts[1], parts[2], parts[3]};
  // Zero or negative sizes are rejected.
  if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
  return frame;
}

// Rects that only share an edge have zero overlap and do not count.
bool framesOverlap(const ui::Rect& frame, const std::vector<ui::Rect>& screens) {
  return std::any_of(screens.begin(), screens.end(),
                     [&](const ui::Rect& screen) { return overlapArea(frame, screen) > 0; });
}

ui::Rect clampFrameToScreens(ui::Rect frame, const std::vector<ui::Rect>& screens,
                             ui::Size minimum) {
  if (screens.empty()) return frame;
  // If no screen overlaps, bestArea stays 0 and the first screen is used; among equal overlaps,
  // the earlier screen is kept.
  const ui::Rect* best = &screens.front();
  double bestArea = 0;
  for (const auto& screen : screens) {
    const double area = overlapArea(frame, screen);
    if (area > bestArea) {
      bestArea = area;
      best = &screen;
    }
  }
  const ui::Rect& screen = *best;
  // The screen's size wins over the minimum. A 3000-wide frame on a 1920-wide screen becomes 1920
  // wide, and its x is then clamped to the single value screen.minX().
  frame.width = std::min(std::max(frame.width, minimum.width), screen.width);
  frame.height = std::min(std::max(frame.height, minimum.height), screen.height);
  // The size was capped to the screen just above, so maxX - width is never below minX, as
  // std::clamp requires.
  frame.x = std::clamp(frame.x, screen.minX(), screen.maxX() - frame.width);
  frame.y = std::clamp(frame.y, screen.minY(), screen.maxY() - frame.height);
  return frame;
}

ui::Size sizeFittingArea(ui::Size size, const ui::Rect& area) {
  // Negative sizes become 0, and an area with negative extent is treated as empty.
  return {std::clamp(size.width, 0.0, std::max(area.width, 0.0)),
          std::clamp(size.height, 0.0, std::max(area.height, 0.0))};
}

ui::Rect centredFrame(ui::Size size, const ui::Rect& area) {
  const ui::Size fitted = sizeFittingArea(size, area);
  // Whole pixels, so that rounding never pushes the far edge past the area's.
  const double x = area.x + std::floor((area.width - fitted.width) / 2);
  const double y = area.y + std::floor((area.height - fitted.height) / 2);
  return {x, y, fitted.width, fitted.height};
}

void saveFrame(foundation::UserDefaults& defaults, const std::string& name, const ui::Rect& frame) {
  defaults.set(name, encodeFrame(frame));
}

std::optional<ui::Rect> savedFrame(const foundation::UserDefaults& defaults,
                                   const std::string& name) {
  auto value = defaults.objectForKey(name);
  return value ? decodeFrame(*value) : std::nullopt;
}

}  // namespace appkit
