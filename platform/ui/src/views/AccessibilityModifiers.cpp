// Modifiers that tell a screen reader what the content is: traits, identifiers and
// announcements.
#include <utility>

#include "MakeView.h"
#include "tree/Markers.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

// Says its announcement when a new one comes.
class AnnouncementView final : public Modifier {
 public:
  // Wraps the content and keeps the announcement whose serial and message are checked on each
  // update.
  AnnouncementView(AnyView content, Announcement announcement)
      : Modifier(std::move(content)), announcement_(std::move(announcement)) {}
  std::string name() const override { return "Announcement"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  // Serial of the last announcement this node saw. It is kept per node and stays unset until the
  // first update.
  struct Said {
    std::optional<std::uint64_t> serial;
  };
  void didUpdate(Node& node) const override {
    auto& said = node.local<Said>();
    // Only a change from a serial already recorded counts, so the first build speaks nothing. For
    // example, serial 5 is first recorded silently, a later 6 is spoken, and 5 again is not.
    const bool fresh = said.serial && *said.serial != announcement_.serial;
    said.serial = announcement_.serial;
    // An empty message still records its serial but says nothing.
    if (fresh && !announcement_.message.empty()) node.host().announce(announcement_.message);
  }

 private:
  Announcement announcement_;
};

}  // namespace

// Traits and identifier are public members read by the methods below. Views made through
// accessibility() pass no identifier.
AccessibilityView::AccessibilityView(AnyView content, AccessibilityTraits traits,
                                     std::optional<std::string> identifier)
    : Modifier(std::move(content)), traits(std::move(traits)), identifier(std::move(identifier)) {}
namespace {
// Whether the row was selected at its last build; unset before the first.
struct SelectedSeen {
  // An optional so that "never built" differs from "built unselected".
  std::optional<bool> selected;
};
}  // namespace

// Only a selected trait that is set is tracked. A view without one leaves its recorded state
// untouched.
void AccessibilityView::didUpdate(Node& node) const {
  if (!traits.selected) return;
  auto& seen = node.local<SelectedSeen>();
  // The comparison with false holds only for a recorded false. An unset record, as on the first
  // update, never counts as a flip to selected.
  const bool flipped = seen.selected == false && *traits.selected;
  seen.selected = *traits.selected;
  // A row that turns selected after appearing is reported with false. A row selected when it
  // appears is reported with true by appeared().
  if (flipped) node.host().accessibilitySelected(node, false);
}

void AccessibilityView::appeared(Node& node) const {
  if (traits.selected && *traits.selected) node.host().accessibilitySelected(node, true);
}

// Builds a space-separated summary in a fixed order. An identifier "row" and label Go give `id=row
// label="Go"`, and a view with nothing set gives an empty string.
std::string AccessibilityView::describe(const Node&) const {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  if (identifier) add("id=" + *identifier);
  if (traits.label) add("label=\"" + *traits.label + "\"");
  if (traits.role) add("role=" + roleName(*traits.role));
  if (traits.hidden) add("hidden");
  return out;
}

}  // namespace detail

using namespace detail;

AnyView AnyView::accessibilityLabel(std::string label) const {
  return accessibility({.label = std::move(label)});
}
// An identifier gets its own wrapper with empty traits, as accessibility() always passes no
// identifier.
AnyView AnyView::accessibilityIdentifier(std::string identifier) const {
  return makeView<AccessibilityView>(*this, AccessibilityTraits{}, std::move(identifier));
}
AnyView AnyView::accessibilityRole(AccessibilityRole role) const {
  return accessibility({.role = role});
}
AnyView AnyView::accessibilityHeading(int level) const {
  return accessibility({.role = AccessibilityRole::heading, .headingLevel = level});
}
AnyView AnyView::accessibilitySelected(bool selected) const {
  return accessibility({.selected = selected});
}
AnyView AnyView::accessibilityValue(std::string value) const {
  return accessibility({.value = std::move(value)});
}
AnyView AnyView::accessibilityText(std::function<std::string()> text) const {
  return accessibility({.role = AccessibilityRole::text, .text = std::move(text)});
}
AnyView AnyView::accessibilityAction(std::function<void()> action) const {
  return accessibility({.action = std::move(action), .actionable = true});
}
AnyView AnyView::accessibilityHidden(bool hidden) const {
  // Not hidden adds no wrapper and returns this view unchanged.
  return hidden ? accessibility({.hidden = true}) : *this;
}
AnyView AnyView::accessibilityAnnouncement(Announcement announcement) const {
  return makeView<AnnouncementView>(*this, std::move(announcement));
}
AnyView AnyView::accessibility(AccessibilityTraits traits) const {
  return makeView<AccessibilityView>(*this, std::move(traits), std::nullopt);
}

}  // namespace ui
