#include "panel/FloatingView.h"

#include "PanelViewParts.h"

namespace panel {

namespace {

// Dark and slightly translucent, where the desktop would blur what lies behind.
ui::Color panelBackground() {
  return ui::Color::sRGB(40 / 255.0, 40 / 255.0, 40 / 255.0, 0.92);
}

}  // namespace

ui::AnyView FloatingView(const FloatingViewContext& context) {
  // Built once, but for announcements: each region follows the properties it reads, and only it
  // is built again when they change.
  return ui::ViewBuilder([context](ui::BuildContext& build) {
    // What a screen reader is told goes with the root, built again only for it.
    build.observe(context.state->announcement);
    const ui::Announcement announcement = context.state->announcement;
    auto scroller = context.conversationScroller;
    ui::AnyView conversation = ui::ScrollViewReader([context, scroller](ui::ScrollViewProxy proxy) {
                                 if (scroller) *scroller = proxy;
                                 return ui::ScrollView(parts::ConversationArea(context));
                               })
                                   .frame(ui::FrameBounds{.minWidth = kConversationMinimumSide,
                                                          .maxWidth = ui::kInfinity,
                                                          .minHeight = kConversationMinimumSide,
                                                          .maxHeight = ui::kInfinity})
                                   .foregroundColor(ui::Color::white())
                                   .accessibilityIdentifier("panel.conversation");
    ui::AnyView content =
        ui::VStack({parts::InputArea(context), ui::Divider(),
                    ui::VStack({std::move(conversation), ui::Divider(), parts::Toolbar(context)})})
            .padding(kPanelPadding);
    return ui::ZStack({ui::ColorView(panelBackground()), std::move(content)})
        .clipShape(ui::RoundedRectangle(kPanelCornerRadius))
        .frame(ui::FrameBounds{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity})
        .environment<ui::ColorSchemeKey>(ui::ColorScheme::dark)
        .accessibilityAnnouncement(announcement)
        .onKeyPress([run = context.runCommand, scroller](const ui::KeyEvent& event) {
          if (const auto scroll = conversationScrollForKey(event)) {
            if (scroller && *scroller) scrollConversation(**scroller, *scroll);
            return true;
          }
          const auto command = panelCommandForKey(event);
          return command && run && run(*command);
        });
  });
}

}  // namespace panel
