/*
 * Builds the panel's bottom toolbar from a snapshot of model properties. Toolbar reads each
 * property it shows through the build context, so the bar is built again when one changes, and
 * fills a ToolbarFacts from them. BuildToolbar then chooses and lays out the items from those
 * facts alone. Its buttons act on the model directly, or through the context's runCommand for
 * copying.
 */
#include "PanelViewParts.h"

namespace panel::parts {

namespace {

// The product's mark at the start of the toolbar.
constexpr const char* kToolbarMark = "\U0001FAB6";

// Small 12-point verbatim text, grey unless another colour is given; used for button captions and
// status text.
ui::AnyView Caption(std::string text, ui::Color color = ui::Color::gray()) {
  return ui::AnyView(ui::Text::verbatim(std::move(text)))
      .font(ui::Font::system(12))
      .foregroundColor(color);
}

// A plain button labelled by its caption followed by one key cap per entry of `keys`, kept at its
// natural size by fixedSize.
ui::AnyView ToolButton(std::string caption, std::vector<std::string> keys,
                       std::function<void()> action, std::string identifier) {
  std::vector<ui::AnyView> label{Caption(std::move(caption))};
  for (auto& key : keys) label.push_back(KeyCap(std::move(key)));
  return ui::Button(std::move(action),
                    ui::HStack(ui::VAlign::center, 3, std::move(label)).padding(1).fixedSize())
      .buttonStyle(ui::ButtonStyle::plain)
      .accessibilityIdentifier(std::move(identifier));
}

}  // namespace

// Held at 14 points tall and at least 14 wide, so a single glyph sits in a square cap while "Ctrl"
// widens it.
ui::AnyView KeyCap(std::string glyph) {
  return ui::AnyView(ui::Text::verbatim(std::move(glyph)))
      .font(ui::Font::system(9, ui::Font::Weight::semibold))
      .foregroundColor(ui::Color::rgba(0x1E1E1EFF))
      .padding(ui::EdgeSet::horizontal(), 2)
      .frame(ui::FrameBounds{.minWidth = 14, .minHeight = 14, .maxHeight = 14})
      .background(ui::RoundedRectangle(3).fill(ui::Color::gray()));
}

namespace {

// All the toolbar shows of the model.
struct ToolbarFacts {
  // Filled by Toolbar before each build; the choice of items rests on these values only.
  bool hasAnswer = false, isLoading = false, openHistory = false;
  std::string writeBackStatus, status;
};

ui::AnyView BuildToolbar(const FloatingViewContext& context, const ToolbarFacts& facts) {
  auto model = context.model;
  auto run = context.runCommand;
  // Why an accepted answer was not written: it stands where the send button was (Return
  // still sends), so that the answer's own buttons keep their room.
  const bool notWritten = facts.hasAnswer && !facts.writeBackStatus.empty() && !facts.isLoading;
  // notWritten needs an answer, a non-empty status and no load running: while a regenerated answer
  // loads, Select shows again.
  std::vector<ui::AnyView> items;
  if (notWritten) {
    items.push_back(Caption(facts.writeBackStatus, ui::Color::orange())
                        .fixedSize()
                        // A paste not confirmed may have been written after all.
                        .accessibilityLabel(facts.writeBackStatus.rfind("Unconfirmed", 0) == 0
                                                ? facts.writeBackStatus
                                                : "Not written: " + facts.writeBackStatus)
                        .accessibilityIdentifier("panel.writeBackStatus"));
    items.push_back(ui::Spacer());
  } else {
    // Without a write-back status the bar starts with the mark, a spacer and Select, which sends
    // the prompt.
    items.push_back(ui::AnyView(ui::Text::verbatim(kToolbarMark)).font(ui::Font::system(13)));
    items.push_back(ui::Spacer());
    items.push_back(ToolButton(
        "Select", {"\u23CE"}, [model] { model->sendPrompt(); }, "panel.select"));
  }
  // These items show in both states; History flips openHistory, and the On top toggle reads and
  // writes isOnTopBinding through a binding of two closures.
  items.insert(items.end(),
               {ui::Divider(),
                ToolButton(
                    "History", {"Ctrl", "H"},
                    [model] { model->openHistory = !model->openHistory.get(); }, "panel.history"),
                ui::Divider(),
                ui::Toggle(ui::Binding<bool>([model] { return model->isOnTopBinding.get(); },
                                             [model](bool on) { model->isOnTopBinding = on; }),
                           Caption("On top").fixedSize())
                    .accessibilityIdentifier("panel.onTop"),
                ui::Divider()});
  // Without an answer the model's status text closes the bar, given layoutPriority(1) over the
  // other items.
  if (!facts.hasAnswer) {
    items.push_back(
        Caption(facts.status).layoutPriority(1).accessibilityIdentifier("panel.status"));
  } else {
    // Re is left out while the history list is open.
    if (!facts.openHistory)
      items.push_back(ToolButton(
          "Re", {"Ctrl", "R"}, [model] { model->regenerate(); }, "panel.regenerate"));
    items.push_back(ui::Divider());
    // One Esc button reads Cancel while loading and New chat otherwise; both call handleEscape.
    items.push_back(ToolButton(
        facts.isLoading ? "Cancel" : "New chat", {"Esc"}, [model] { model->handleEscape(); },
        "panel.escape"));
    items.push_back(ui::Divider());
    items.push_back(ToolButton(
        "Copy all", {"Ctrl", "\u21E7", "C"},
        [run] {
          // runCommand may be empty in the context, and the click then does nothing.
          if (run) run(PanelCommand::copyAnswer);
        },
        "panel.copyAll"));
  }
  return ui::HStack(ui::VAlign::center, std::nullopt, std::move(items))
      .frame(std::nullopt, kToolbarHeight)
      .accessibilityIdentifier("panel.toolbar");
}

}  // namespace

ui::AnyView Toolbar(const FloatingViewContext& context) {
  return ui::ViewBuilder([context](ui::BuildContext& build) {
    auto& model = *context.model;
    ToolbarFacts facts;
    // Observed as a derived bool, so the bar is built again only when the answer turns empty or
    // non-empty, not on each streamed change of its text.
    facts.hasAnswer = build.observe(model.responseValue,
                                    [](const std::string& answer) { return !answer.empty(); });
    facts.isLoading = read(build, model.isLoading);
    facts.openHistory = read(build, model.openHistory);
    read(build, model.isOnTopBinding);  // the toggle shows it
    facts.writeBackStatus = read(build, model.writeBackStatus);
    facts.status = read(build, model.status);
    return BuildToolbar(context, facts);
  });
}

}  // namespace panel::parts
