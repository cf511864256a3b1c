/*
 * Takes up the space a string would need at the proposed width without drawing anything: the size
 * comes from the environment's text measurer, while render and ink are empty. Each node keeps a
 * `Room` with up to four layouts keyed by proposed width, plus the layout from its last placement,
 * which answers the text guides. `didUpdate` clears both and subscribes to the change source. On
 * each change the cached layouts are dropped and a frame is requested unless the node measures
 * again in place. The text function is called only when a layout is missing, so the string is read
 * at layout time.
 */
#include "ui/TextRoom.h"

#include <cmath>
#include <optional>
#include <vector>

#include "MakeView.h"
#include "TextLayoutOfNode.h"
#include "ui/TextValue.h"
#include "ui/node/Primitive.h"

namespace ui {
namespace detail {
namespace {

// Lays the string out verbatim with the environment's font, line spacing, alignment and image
// scale, at the given width.
TextLayout layOut(const Node& node, const std::string& text, std::optional<double> width) {
  const Environment& env = node.environment();
  return env.get<TextMeasurerKey>()->layout(Text::verbatim(text), defaultsOf(env), width);
}

class TextRoomView final : public Primitive {
 public:
  TextRoomView(std::function<std::string()> text, std::shared_ptr<foundation::ChangeSource> changes)
      : text_(std::move(text)), changes_(std::move(changes)) {}
  std::string name() const override { return "TextRoom"; }

  void didUpdate(Node& node) const override {
    auto& room = node.local<Room>();
    room.layouts.clear();
    room.placed.reset();
    room.subscription =
        changes_->subscribeChanges([owner = std::weak_ptr<NodeHandle>(node.handle())] {
          auto handle = owner.lock();
          if (!handle || !handle->node) return;
          Node& n = *handle->node;
          // The layouts kept are of the text before; the one placed tells the guides before.
          n.local<Room>().layouts.clear();
          if (!n.measuresAgainInPlace()) n.host().setNeedsFrame();
        });
  }

  // The width proposed, not the text's own: a key that keeps the lines keeps the size.
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    const Size text = layoutFor(node, p.width).size;
    // For example, a proposed width of 200 with text 120 wide and 40 high gives {200, 40}. A
    // missing or infinite width gives {120, 40}.
    return {p.width && std::isfinite(*p.width) ? *p.width : text.width, text.height};
  }
  // The height is whatever the lines need, whatever height is proposed.
  bool ignoresProposedHeight(const Node&) const override { return true; }
  void placeChildren(Node& node, Size, ProposedSize p) const override {
    // The layout stored here is a copy, so it outlives the cache clear on change and keeps giving
    // the guides of the last placement.
    node.local<Room>().placed = layoutFor(node, p.width);
  }
  double guide(const Node& node, VAlign g) const override {
    const auto* room = node.localIfAny<Room>();
    return textGuide(*this, node, room && room->placed ? &*room->placed : nullptr, g);
  }
  std::optional<Rect> ownInk(const Node&) const override { return std::nullopt; }
  void render(const Node&, RenderContext&) const override {}

 private:
  struct Entry {
    std::optional<double> width;
    TextLayout layout;
  };
  struct Room {
    std::vector<Entry> layouts;        // of the text now, at the widths asked since it was built
    std::optional<TextLayout> placed;  // at the width last placed at
    foundation::Cancellable subscription;
  };

  // Widths are matched exactly, and an absent width matches only an absent width. With four
  // entries already held, the oldest is dropped before the new one is added. The returned
  // reference stays valid until the next miss or change on this node.
  const TextLayout& layoutFor(Node& node, std::optional<double> width) const {
    auto& room = node.local<Room>();
    for (const auto& e : room.layouts)
      if (e.width == width) return e.layout;
    if (room.layouts.size() >= 4) room.layouts.erase(room.layouts.begin());
    room.layouts.push_back({width, layOut(node, text_(), width)});
    return room.layouts.back().layout;
  }

  std::function<std::string()> text_;
  std::shared_ptr<foundation::ChangeSource> changes_;
};

}  // namespace
}  // namespace detail

AnyView TextRoom(std::function<std::string()> text,
                 std::shared_ptr<foundation::ChangeSource> changes) {
  return detail::makeView<detail::TextRoomView>(std::move(text), std::move(changes));
}

}  // namespace ui
