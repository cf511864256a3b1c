/*
 * Turns a DisplayList into QPainter calls and finds where the hosted widgets sit. paintDisplayList
 * walks the items in order and matches each push item with a painter save and each pop with a
 * restore. It draws fills, strokes, text and images, and returns each placed widget's frame in
 * painter coordinates together with that frame cut by the enclosing clip rectangles. Given a
 * repaint region, it skips drawing items whose ink misses the region and whole clip groups that
 * lie outside it, while an InkTracker still follows every item. widgetPlacements computes the same
 * placements from translations alone, without painting. Geometry that is not finite is dropped
 * rather than drawn.
 */
#include "ui/qt/DisplayListPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>
#include <optional>
#include <type_traits>

#include "ui/SymbolRegistry.h"
#include "ui/qt/ImageDecoding.h"
#include "ui/qt/QtFonts.h"
#include "ui/qt/ShapedTextCache.h"

namespace ui::qt {
namespace {

// Callers skip any item that fails this, so NaN and infinite coordinates never reach Qt.
bool finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

QRectF toQRect(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

Qt::PenStyle penStyle(LineStyle::Pattern p) {
  switch (p) {
    case LineStyle::Pattern::solid:
      return Qt::SolidLine;
    case LineStyle::Pattern::dot:
      return Qt::DotLine;
    case LineStyle::Pattern::dash:
      return Qt::DashLine;
    case LineStyle::Pattern::dashDot:
      return Qt::DashDotLine;
    case LineStyle::Pattern::dashDotDot:
      return Qt::DashDotDotLine;
  }
  // Reached only for a value outside the listed patterns, which then draws solid.
  return Qt::SolidLine;
}

QPen strokePen(const Rgba& color, const StrokeStyle& s) {
  QPen pen(toQColor(color));
  pen.setWidthF(s.lineWidth);
  pen.setCapStyle(s.cap == StrokeStyle::Cap::round    ? Qt::RoundCap
                  : s.cap == StrokeStyle::Cap::square ? Qt::SquareCap
                                                      : Qt::FlatCap);
  pen.setJoinStyle(s.join == StrokeStyle::Join::round   ? Qt::RoundJoin
                   : s.join == StrokeStyle::Join::bevel ? Qt::BevelJoin
                                                        : Qt::MiterJoin);
  pen.setMiterLimit(s.miterLimit);
  // Dashes need a positive width, since every length is divided by it; with no dash list the pen
  // stays solid.
  if (!s.dash.empty() && s.lineWidth > 0) {
    // Qt measures dashes in pen widths, and wants an even count.
    QList<qreal> pattern;
    // Negative lengths count as 0; dashes {6, 3} at width 2 become {3, 1.5}.
    for (double d : s.dash) pattern.push_back(std::max(d, 0.0) / s.lineWidth);
    // An odd count is doubled by appending itself, so {4} becomes {4, 4} and on and off still
    // alternate as listed.
    if (pattern.size() % 2) pattern.append(pattern);
    pen.setDashPattern(pattern);
    pen.setDashOffset(s.dashPhase / s.lineWidth);
  }
  return pen;
}

void drawText(QPainter& p, const DisplayItem::TextRun& run, ShapedTextCache* shapedText) {
  // A run with a non-finite frame or baseline draws nothing, not even its background.
  if (!finite(run.frame) || !std::isfinite(run.baseline)) return;
  if (run.background) p.fillRect(toQRect(run.frame), toQColor(*run.background));
  QFont font = QtFonts::shared().font(run.font);
  // Kern and tracking add up to one absolute spacing between characters; a sum of 0 keeps the
  // font's own spacing.
  const double spacing = run.kern + run.tracking;
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  p.setPen(toQColor(run.color));
  const QString text = QString::fromStdString(run.text);
  const QPointF origin(run.frame.x, run.baseline);
  if (shapedText) {
    shapedText->draw(p, origin, text, font);
  } else {
    p.setFont(font);
    p.drawText(origin, text);
  }
  // Each line spans the whole frame width from the frame's left edge, at least one pixel thick.
  if (!run.underline && !run.strikethrough) return;
  const QFontMetricsF m(font);
  auto line = [&](const DisplayItem::Decoration& d, double y) {
    QPen pen(toQColor(d.color));
    pen.setWidthF(std::max(1.0, m.lineWidth()));
    pen.setStyle(penStyle(d.pattern));
    p.setPen(pen);
    p.drawLine(QPointF(run.frame.x, y), QPointF(run.frame.maxX(), y));
  };
  // Qt's underline position is measured below the baseline and the strike-out position above it,
  // hence the opposite signs.
  if (run.underline) line(*run.underline, run.baseline + m.underlinePos());
  if (run.strikethrough) line(*run.strikethrough, run.baseline - m.strikeOutPos());
}

void drawImage(QPainter& p, const DisplayItem::DrawImage& item) {
  // Empty or inverted frames draw nothing.
  if (!finite(item.frame) || item.frame.width <= 0 || item.frame.height <= 0) return;
  const Image& image = item.image;
  const QRectF target = toQRect(item.frame);
  switch (image.kind()) {
    case Image::Kind::symbol: {
      const Symbol* symbol = image.symbolDefinition();
      if (!symbol) return;
      // A symbol without a tint is filled opaque black.
      const QColor color = toQColor(item.tint.value_or(Rgba{0, 0, 0, 1}));
      for (const auto& layer : symbol->layers) {
        // Only layers marked for monochrome are drawn, all in the single colour.
        if (!layer.drawnInMonochrome) continue;
        const Path path = layer.path.transformed(item.frame.height, item.frame.height, item.frame.x,
                                                 item.frame.y);
        p.fillPath(toQPainterPath(path), color);
      }
      return;
    }
    case Image::Kind::bitmap: {
      if (!image.pixels()) return;
      QImage q = toQImage(*image.pixels());
      if (item.tint) {
        // A template image: its alpha in the tint colour.
        QImage tinted(q.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.drawImage(0, 0, q);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), toQColor(*item.tint));
        // The inner painter must end before the tinted image is copied out.
        tp.end();
        q = tinted;
      }
      p.drawImage(target, q);
      return;
    }
    case Image::Kind::file: {
      // A file that fails to decode, or decodes without pixels, draws nothing.
      if (auto decoded = decodeImageFile(image.filePath()); decoded && decoded->pixels())
        p.drawImage(target, toQImage(*decoded->pixels()));
      return;
    }
  }
}

}  // namespace

QColor toQColor(const Rgba& c) {
  // Each channel is clamped to 0..1 first; a red of 1.2 draws as 1.0 and a negative alpha as fully
  // transparent.
  return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                          float(std::clamp(c.blue, 0.0, 1.0)),
                          float(std::clamp(c.alpha, 0.0, 1.0)));
}

QPainterPath toQPainterPath(const Path& path) {
  QPainterPath q;
  q.setFillRule(path.fillRule() == Path::FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  for (const auto& e : path.elements()) {
    const auto& pt = e.points;
    // Move and line take one point; quad takes a control point then the end point; cubic takes two
    // control points then the end point.
    switch (e.kind) {
      case Path::Element::Kind::move:
        q.moveTo(pt[0].x, pt[0].y);
        break;
      case Path::Element::Kind::line:
        q.lineTo(pt[0].x, pt[0].y);
        break;
      case Path::Element::Kind::quad:
        q.quadTo(pt[0].x, pt[0].y, pt[1].x, pt[1].y);
        break;
      case Path::Element::Kind::cubic:
        q.cubicTo(pt[0].x, pt[0].y, pt[1].x, pt[1].y, pt[2].x, pt[2].y);
        break;
      case Path::Element::Kind::close:
        q.closeSubpath();
        break;
    }
  }
  return q;
}

namespace {
// The rectangle a path outlines, when it is one (as Path::addRect makes it) and the painter maps
// it onto whole pixels: there filling or clipping to it as a rectangle covers the very same
// pixels as its path, without rasterising a path.
std::optional<QRect> wholePixelRect(const Path& path, const QTransform& transform) {
  using Kind = Path::Element::Kind;
  const auto& e = path.elements();
  // Exactly the move, three lines and close that Path::addRect produces; any other path is left to
  // the rasteriser.
  if (e.size() != 5 || e[0].kind != Kind::move || e[1].kind != Kind::line ||
      e[2].kind != Kind::line || e[3].kind != Kind::line || e[4].kind != Kind::close)
    return std::nullopt;
  const Point a = e[0].points[0], b = e[1].points[0], c = e[2].points[0], d = e[3].points[0];
  // The edges must run horizontal, vertical, horizontal, vertical from the first point; a path
  // that starts with a vertical edge is not taken as a rectangle.
  if (!(a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x)) return std::nullopt;
  // Only the identity or a pure translation keeps a rectangle on the pixel grid; scaling, rotation
  // and shear are refused.
  if (transform.type() > QTransform::TxTranslate) return std::nullopt;
  const QRectF mapped =
      transform.mapRect(QRectF(QPointF(a.x, a.y), QPointF(c.x, c.y)).normalized());
  const QRect aligned = mapped.toAlignedRect();
  // The mapped rectangle must already sit on whole pixels. For example, (10, 20)-(110, 40) moved
  // by 0.5 gives 10.5..110.5, which toAlignedRect widens to 10..111, so it is refused.
  if (QRectF(aligned) != mapped || aligned.isEmpty()) return std::nullopt;
  return aligned;
}
}  // namespace

std::vector<WidgetPlacement> widgetPlacements(const DisplayList& list) {
  std::vector<WidgetPlacement> placements;
  // A stack of accumulated translations with a zero base. A non-finite translation repeats the
  // current offset, so the later pop still pairs up.
  std::vector<QPointF> offsets{QPointF()};
  std::vector<QRectF> clips;
  for (const auto& entry : list.items()) {
    if (auto* t = std::get_if<DisplayItem::PushTransform>(&entry.item)) {
      const bool ok = std::isfinite(t->dx) && std::isfinite(t->dy);
      offsets.push_back(offsets.back() + (ok ? QPointF(t->dx, t->dy) : QPointF()));
    } else if (std::holds_alternative<DisplayItem::PopTransform>(entry.item)) {
      // The base entry stays, so surplus pops cannot empty the stack.
      if (offsets.size() > 1) offsets.pop_back();
    } else if (auto* c = std::get_if<DisplayItem::PushClip>(&entry.item)) {
      const Rect b = c->path.boundingRect();
      // A clip counts as its bounding box, in window coordinates at the time of its push;
      // non-finite bounds give an empty rectangle, hiding every widget inside.
      const QRectF r = finite(b) ? toQRect(b).translated(offsets.back()) : QRectF();
      clips.push_back(clips.empty() ? r : clips.back().intersected(r));
    } else if (std::holds_alternative<DisplayItem::PopClip>(entry.item)) {
      if (!clips.empty()) clips.pop_back();
    } else if (auto* w = std::get_if<DisplayItem::PlaceWidget>(&entry.item)) {
      if (!w->widget || !finite(w->frame)) continue;
      const QRectF frame = toQRect(w->frame).translated(offsets.back());
      placements.push_back(
          {w->widget, frame, clips.empty() ? frame : clips.back().intersected(frame)});
    }
  }
  return placements;
}

namespace {
// Used only to count nesting depth inside a skipped clip group.
bool isPush(const DisplayItem& item) {
  return std::holds_alternative<DisplayItem::PushClip>(item.item) ||
         std::holds_alternative<DisplayItem::PushTransform>(item.item) ||
         std::holds_alternative<DisplayItem::PushOpacity>(item.item);
}
bool isPop(const DisplayItem& item) {
  return std::holds_alternative<DisplayItem::PopClip>(item.item) ||
         std::holds_alternative<DisplayItem::PopTransform>(item.item) ||
         std::holds_alternative<DisplayItem::PopOpacity>(item.item);
}
}  // namespace

std::vector<WidgetPlacement> paintDisplayList(const DisplayList& list, QPainter& painter,
                                              ShapedTextCache* shapedText,
                                              const RepaintRegion* area) {
  std::vector<WidgetPlacement> placements;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Clip rectangles in painter coordinates, for the widgets' visible parts.
  std::vector<QRectF> clips;
  // The number of painter saves still open; pops restore only while it is positive, and the loop's
  // end restores the rest, so the painter comes back as it was given.
  int depth = 0;
  InkTracker ink;
  // The part of the window being painted, and a clip group wholly outside it that is skipped:
  // its nesting depth below the group's own push, or -1.
  const QRectF areaBounds = area ? toQRect(area->bounds()) : QRectF();
  int skipped = -1;
  for (const auto& entry : list.items()) {
    // For example, a skipped PushClip sets this to 0, a nested PushTransform raises it to 1 and
    // its pop lowers it to 0. The group's own PopClip lowers it to -1 and is swallowed, which is
    // right because the skipped push made no save and no clip entry. Widgets placed inside a
    // skipped group are not returned.
    if (skipped >= 0) {
      ink.next(entry);  // the tracker follows the state all the same
      if (isPush(entry)) {
        ++skipped;
      } else if (isPop(entry)) {
        --skipped;  // below 0 once the group's own clip is popped
      }
      continue;
    }
    if (area) {
      // Only drawing items are culled by their reach. Push, pop and widget items always run, so
      // saves stay balanced and widgets are still returned.
      const Rect reach = ink.next(entry);
      const bool draws = std::holds_alternative<DisplayItem::FillPath>(entry.item) ||
                         std::holds_alternative<DisplayItem::StrokePath>(entry.item) ||
                         std::holds_alternative<DisplayItem::TextRun>(entry.item) ||
                         std::holds_alternative<DisplayItem::DrawImage>(entry.item);
      if (draws && !area->intersects(reach)) continue;
    }
    std::visit(
        [&](const auto& item) {
          using T = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<T, DisplayItem::FillPath>) {
            if (!finite(item.path.boundingRect())) return;
            // A background on whole pixels needs no path rasterised (a window-sized one is
            // drawn at every hot key).
            if (const auto rect = wholePixelRect(item.path, painter.transform()))
              painter.fillRect(*rect, toQColor(item.color));
            else
              painter.fillPath(toQPainterPath(item.path), toQColor(item.color));
          } else if constexpr (std::is_same_v<T, DisplayItem::StrokePath>) {
            // The negated comparison also turns away a NaN width.
            if (!finite(item.path.boundingRect()) || !(item.style.lineWidth > 0)) return;
            painter.strokePath(toQPainterPath(item.path), strokePen(item.color, item.style));
          } else if constexpr (std::is_same_v<T, DisplayItem::TextRun>) {
            drawText(painter, item, shapedText);
          } else if constexpr (std::is_same_v<T, DisplayItem::DrawImage>) {
            drawImage(painter, item);
          } else if constexpr (std::is_same_v<T, DisplayItem::PushClip>) {
            const bool bounded = finite(item.path.boundingRect());
            QRectF r = bounded ? toQRect(item.path.boundingRect()) : QRectF();
            // The bounding box in device coordinates, which is where the area and the recorded
            // clips live.
            r = painter.transform().mapRect(r);
            // A clip the painted part lies wholly outside of: nothing in it is painted.
            if (area && bounded && !r.intersects(areaBounds)) {
              skipped = 0;
              return;
            }
            painter.save();
            ++depth;
            // A clip the painted part lies wholly inside of changes none of its pixels (a key
            // repaints the input line well inside the panel's rounded outline). A pixel around
            // it: a part that holds a curve touching its edges does not count as inside.
            const QRectF painted = areaBounds.adjusted(-1, -1, 1, 1);
            if (const auto rect =
                    bounded ? wholePixelRect(item.path, painter.transform()) : std::nullopt) {
              // When the clip holds the whole painted area, no clip is set, but the save above
              // still pairs with the coming pop.
              if (!(area && QRectF(*rect).contains(painted)))
                painter.setClipRect(*rect, Qt::IntersectClip);
            } else {
              // An unbounded clip becomes an empty path, which clips away everything inside it.
              const QPainterPath clip = toQPainterPath(bounded ? item.path : Path());
              if (!(area && bounded && painter.transform().map(clip).contains(painted)))
                painter.setClipPath(clip, Qt::IntersectClip);
            }
            // Recorded even when no clip was set, so placements still get the group's bounds; an
            // unbounded clip records an empty rectangle.
            clips.push_back(clips.empty() ? r : clips.back().intersected(r));
          } else if constexpr (std::is_same_v<T, DisplayItem::PushTransform>) {
            painter.save();
            ++depth;
            if (std::isfinite(item.dx) && std::isfinite(item.dy))
              painter.translate(item.dx, item.dy);
          } else if constexpr (std::is_same_v<T, DisplayItem::PushOpacity>) {
            painter.save();
            ++depth;
            // A non-finite opacity counts as 1, and nested groups multiply: 0.5 inside 0.5 gives
            // 0.25.
            const double o = std::isfinite(item.opacity) ? std::clamp(item.opacity, 0.0, 1.0) : 1;
            painter.setOpacity(painter.opacity() * o);
          } else if constexpr (std::is_same_v<T, DisplayItem::PopClip>) {
            if (depth > 0) {
              painter.restore();
              --depth;
            }
            // The clip list is popped even when depth is already 0, so it follows the clip items
            // and not the saves.
            if (!clips.empty()) clips.pop_back();
          } else if constexpr (std::is_same_v<T, DisplayItem::PopTransform> ||
                               std::is_same_v<T, DisplayItem::PopOpacity>) {
            if (depth > 0) {
              painter.restore();
              --depth;
            }
          } else if constexpr (std::is_same_v<T, DisplayItem::PlaceWidget>) {
            if (!item.widget || !finite(item.frame)) return;
            // Mapped through the painter's whole transform, including any it had before painting
            // began, while widgetPlacements starts from no offset.
            const QRectF frame = painter.transform().mapRect(toQRect(item.frame));
            placements.push_back(
                {item.widget, frame, clips.empty() ? frame : clips.back().intersected(frame)});
          }
        },
        entry.item);
  }
  while (depth-- > 0) painter.restore();
  return placements;
}

}  // namespace ui::qt
