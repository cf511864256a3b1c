#pragma once

#include <string>
#include <vector>

#include "panel/FloatingView.h"
#include "ui/Views.h"

// The regions of the panel content, each built from the shared context. Each follows the
// properties of the model and of the panel's state that it reads, and is built again alone when
// one of them changes (a key typed builds the input line, not the answer beside it).
namespace panel::parts {

// A region of the panel, built by `body` from the shared context. Two regions of the same name
// and context are equal: a region rebuilt around it hands the same one back, which the layer
// skips, since it follows the properties it reads on its own.
class Region final : public ui::View {
 public:
  Region(const char* name, const FloatingViewContext& context,
         ui::AnyView (*body)(const FloatingViewContext&, ui::BuildContext&))
      : name_(name), context_(context), body_(body) {}
  ui::AnyView body(ui::BuildContext& build) const override { return body_(context_, build); }
  bool equals(const ui::View& other) const override {
    auto* o = dynamic_cast<const Region*>(&other);
    return o && o->name_ == name_ && o->body_ == body_ && o->context_.model == context_.model &&
           o->context_.state == context_.state;
  }

 private:
  const char* name_;
  FloatingViewContext context_;
  ui::AnyView (*body_)(const FloatingViewContext&, ui::BuildContext&);
};

// The value of `property` for a view that is built again only when it becomes another value
// (a store of an equal one builds nothing).
template <class T>
T read(ui::BuildContext& build, foundation::Published<T>& property) {
  return build.observe(property, [](const T& value) { return value; });
}

// A hosted text editor as tall as its wrapped text, measured like any text of the layer.
ui::AnyView GrowingEditor(ui::Identity id, ui::TextEditorWidget editor, double fontSize);
// The same, measured by `measure` (a MeasuredText).
ui::AnyView GrowingEditor(ui::Identity id, ui::TextEditorWidget editor, ui::AnyView measure);
// An invisible text that a growing editor showing `text` is as tall as.
ui::AnyView MeasuredText(const std::string& text, double fontSize);

// Keeps the panel's focus field and the keyboard focus together for the control `id`.
ui::AnyView FocusedAs(ui::AnyView control, const FloatingViewContext& context, ui::Identity id);

ui::AnyView InputArea(const FloatingViewContext& context);
ui::AnyView ConversationArea(const FloatingViewContext& context);
ui::AnyView ConversationParts(const FloatingViewContext& context, ui::BuildContext& build);
ui::AnyView PresetList(const FloatingViewContext& context);
ui::AnyView PresetRows(const FloatingViewContext& context, ui::BuildContext& build);
ui::AnyView HistoryList(const FloatingViewContext& context);
ui::AnyView HistoryRows(const FloatingViewContext& context, ui::BuildContext& build);
ui::AnyView MessageList(const FloatingViewContext& context);
ui::AnyView MessageRows(const FloatingViewContext& context, ui::BuildContext& build);
ui::AnyView FillInFormView(const FloatingViewContext& context);
ui::AnyView FillInFormContent(const FloatingViewContext& context, ui::BuildContext& build);
ui::AnyView Toolbar(const FloatingViewContext& context);

// A small key cap for the toolbar labels ("Ctrl", "H", "⏎").
ui::AnyView KeyCap(std::string glyph);

}  // namespace panel::parts
