/*
 * Turns Markdown text into the program's Block and Inline tree using cmark-gfm.
 * CommonMarkNode::parse repairs invalid UTF-8, attaches the requested extensions and parses under
 * one process-wide mutex with an arena allocator; the returned document node owns both the tree
 * and the arena. makeBlocks and parseMarkdownTopLevel then walk that tree through convertBlock and
 * convertInline, which recurse with a depth counter and collapse any mapped container reached at
 * kMaxNestingDepth into plain text. parseMarkdown and parseMarkdownTopLevel first offer the text
 * to parseWithLongBlocks and parse the whole text only when it returns nothing. Extension node
 * types are registered once, through extensionNodeTypes, before they are compared against.
 */
#include "markdown/CommonMark.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <mutex>

#include "LongBlocks.h"
#include "ParseArena.h"
#include "foundation/UTF8.h"

// Node types that the extensions register at run time; exported, but not in any header.
extern "C" {
// These globals hold usable values only after registration, so the rest of the file reads them
// through the copy cached by extensionNodeTypes.
extern cmark_node_type CMARK_NODE_TABLE, CMARK_NODE_TABLE_ROW, CMARK_NODE_TABLE_CELL,
    CMARK_NODE_STRIKETHROUGH;
}

namespace markdown {
namespace {

// The runtime node types of tables, rows, cells and strikethrough; they cannot be switch labels,
// so they are compared with equality instead.
struct ExtensionNodeTypes {
  cmark_node_type table, tableRow, tableCell, strikethrough;
};

// The library registers its extensions through an unguarded static flag, and registration
// assigns the extension node types, so both happen exactly once, here.
const ExtensionNodeTypes& extensionNodeTypes() {
  // A function-local static is initialized once even when several threads call this first; the
  // others wait until the lambda finishes.
  static const ExtensionNodeTypes types = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return ExtensionNodeTypes{CMARK_NODE_TABLE, CMARK_NODE_TABLE_ROW, CMARK_NODE_TABLE_CELL,
                              CMARK_NODE_STRIKETHROUGH};
  }();
  return types;
}

// A null literal becomes an empty string, so callers never need to check for null.
std::string literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? std::string(text) : std::string();
}

std::string url(cmark_node* node) {
  const char* text = cmark_node_get_url(node);
  return text ? std::string(text) : std::string();
}

// The type value carries its block or inline class in the masked bits, so extension block types
// such as tables also count as blocks.
bool isBlockNode(cmark_node* node) {
  return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

// The text of a whole subtree, without recursion: the subtree may be arbitrarily deep.
std::string flattenedText(cmark_node* root) {
  // Only enter events add text; a blockquote holding paragraphs "a" and "b" gives "a", then a
  // newline before the second block, then "b", so "a\nb".
  std::string out;
  cmark_iter* iter = cmark_iter_new(root);
  cmark_event_type event;
  while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iter);
    // The newline is added only when the text so far does not already end in one, so a code block
    // literal ending in "\n" is not followed by a blank line.
    if (node != root && isBlockNode(node) && !out.empty() && out.back() != '\n') out += '\n';
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_INLINE:
      case CMARK_NODE_CODE_BLOCK:
      case CMARK_NODE_HTML_BLOCK:
        out += literal(node);
        break;
      case CMARK_NODE_SOFTBREAK:
        out += ' ';
        break;
      case CMARK_NODE_LINEBREAK:
        out += '\n';
        break;
      default:
        break;
    }
  }
  cmark_iter_free(iter);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// One item marked "tasklist" is enough to make the whole list a task list.
bool isTaskList(cmark_node* list) {
  for (cmark_node* child = cmark_node_first_child(list); child; child = cmark_node_next(child)) {
    if (cmark_node_get_type(child) == CMARK_NODE_ITEM &&
        std::strcmp(cmark_node_get_type_string(child), "tasklist") == 0) {
      return true;
    }
  }
  return false;
}

// One single-character string per column; when the alignment bytes are null, each is '\0', which
// columnAlignment maps to no alignment.
std::vector<std::string> tableColumnAlignments(cmark_node* table) {
  const std::uint16_t columns = cmark_gfm_extensions_get_table_columns(table);
  const std::uint8_t* bytes = cmark_gfm_extensions_get_table_alignments(table);
  std::vector<std::string> alignments;
  alignments.reserve(columns);
  for (std::uint16_t i = 0; i < columns; ++i) {
    alignments.emplace_back(1, bytes ? static_cast<char>(bytes[i]) : '\0');
  }
  return alignments;
}

// Whether the node is one that the conversion maps and that has something below it.
bool isMappedContainer(cmark_node* node) {
  // A node with no children is never flattened, because converting it normally cannot recurse any
  // deeper.
  if (cmark_node_first_child(node) == nullptr) return false;
  const cmark_node_type type = cmark_node_get_type(node);
  const ExtensionNodeTypes& types = extensionNodeTypes();
  switch (type) {
    case CMARK_NODE_BLOCK_QUOTE:
    case CMARK_NODE_LIST:
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING:
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG:
    case CMARK_NODE_LINK:
    case CMARK_NODE_IMAGE:
      return true;
    default:
      return type == types.table || type == types.strikethrough;
  }
}

std::optional<Block> convertBlock(cmark_node* node, int depth);
std::optional<Inline> convertInline(cmark_node* node, int depth);

// Counting first lets each vector be allocated once, its elements never moved.
std::size_t childCount(cmark_node* parent) {
  std::size_t count = 0;
  for (cmark_node* child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
    ++count;
  return count;
}

// Children that convert to nothing are dropped, so the result can be shorter than the capacity
// reserved.
std::vector<Block> convertBlocks(cmark_node* parent, int depth) {
  std::vector<Block> blocks;
  blocks.reserve(childCount(parent));
  for (cmark_node* child = cmark_node_first_child(parent); child; child = cmark_node_next(child)) {
    if (auto block = convertBlock(child, depth)) blocks.push_back(std::move(*block));
  }
  return blocks;
}

std::vector<Inline> convertInlines(cmark_node* parent, int depth) {
  std::vector<Inline> inlines;
  inlines.reserve(childCount(parent));
  for (cmark_node* child = cmark_node_first_child(parent); child; child = cmark_node_next(child)) {
    if (auto inline_ = convertInline(child, depth)) inlines.push_back(std::move(*inline_));
  }
  return inlines;
}

// Only ITEM children become items; makeItem builds each one.
template <class Item, class MakeItem>
std::vector<Item> convertItems(cmark_node* list, MakeItem makeItem) {
  std::vector<Item> items;
  items.reserve(childCount(list));
  for (cmark_node* child = cmark_node_first_child(list); child; child = cmark_node_next(child)) {
    if (cmark_node_get_type(child) == CMARK_NODE_ITEM) items.push_back(makeItem(child));
  }
  return items;
}

// Any value other than "l", "c" or "r", including '\0', means the column has no alignment.
std::optional<TextTableColumnAlignment> columnAlignment(const std::string& text) {
  if (text == "l") return TextTableColumnAlignment::leading;
  if (text == "c") return TextTableColumnAlignment::center;
  if (text == "r") return TextTableColumnAlignment::trailing;
  return std::nullopt;
}

Block convertTable(cmark_node* table, int depth) {
  const ExtensionNodeTypes& types = extensionNodeTypes();
  std::vector<std::optional<TextTableColumnAlignment>> alignments;
  for (const std::string& text : tableColumnAlignments(table)) {
    alignments.push_back(columnAlignment(text));
  }
  std::vector<Block::Row> rows;
  rows.reserve(childCount(table));
  for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
    if (cmark_node_get_type(row) != types.tableRow) continue;
    Block::Row cells;
    cells.reserve(childCount(row));
    for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
      if (cmark_node_get_type(cell) == types.tableCell) {
        // The cell's inlines sit three levels below the table: row, cell and content.
        cells.push_back(convertInlines(cell, depth + 3));
      }
    }
    rows.push_back(std::move(cells));
  }
  return Block::table(std::move(alignments), std::move(rows));
}

std::optional<Block> convertBlock(cmark_node* node, int depth) {
  // This caps recursion however deeply the input nests: at the limit a blockquote, for example,
  // becomes a single paragraph of its flattened text, or is dropped entirely if that text is
  // empty.
  if (depth >= kMaxNestingDepth && isMappedContainer(node)) {
    std::string text = flattenedText(node);
    if (text.empty()) return std::nullopt;
    return Block::paragraph({Inline::text(std::move(text))});
  }
  const cmark_node_type type = cmark_node_get_type(node);
  switch (type) {
    case CMARK_NODE_BLOCK_QUOTE:
      return Block::blockquote(convertBlocks(node, depth + 1));
    case CMARK_NODE_LIST: {
      const bool tight = cmark_node_get_list_tight(node) != 0;
      // Item blocks are two levels down, one for the list and one for the item.
      const auto listItem = [depth](cmark_node* item) {
        return ListItem{convertBlocks(item, depth + 2)};
      };
      // This check runs before the list type, so a bulleted or numbered list with any checkbox
      // item becomes a task list, and a numbered list's start number is not kept.
      if (isTaskList(node)) {
        return Block::taskList(tight, convertItems<TaskListItem>(node, [depth](cmark_node* item) {
                                 return TaskListItem{
                                     cmark_gfm_extensions_get_tasklist_item_checked(item),
                                     convertBlocks(item, depth + 2)};
                               }));
      }
      switch (cmark_node_get_list_type(node)) {
        case CMARK_BULLET_LIST:
          return Block::bulletedList(tight, convertItems<ListItem>(node, listItem));
        case CMARK_ORDERED_LIST:
          return Block::numberedList(tight, cmark_node_get_list_start(node),
                                     convertItems<ListItem>(node, listItem));
        default:
          return std::nullopt;
      }
    }
    case CMARK_NODE_CODE_BLOCK: {
      const char* info = cmark_node_get_fence_info(node);
      return Block::codeBlock(info ? std::optional<std::string>(info) : std::nullopt,
                              literal(node));
    }
    case CMARK_NODE_HTML_BLOCK:
      return Block::htmlBlock(literal(node));
    case CMARK_NODE_PARAGRAPH:
      return Block::paragraph(convertInlines(node, depth + 1));
    case CMARK_NODE_HEADING:
      return Block::heading(cmark_node_get_heading_level(node), convertInlines(node, depth + 1));
    case CMARK_NODE_THEMATIC_BREAK:
      return Block::thematicBreak();
    default:
      // Table is only known at run time, so it is checked here rather than as a case label; the
      // table's own depth is not increased, because convertTable adds three for its cells.
      if (type == extensionNodeTypes().table) return convertTable(node, depth);
      return std::nullopt;
  }
}

std::optional<Inline> convertInline(cmark_node* node, int depth) {
  if (depth >= kMaxNestingDepth && isMappedContainer(node)) {
    std::string text = flattenedText(node);
    if (text.empty()) return std::nullopt;
    return Inline::text(std::move(text));
  }
  const cmark_node_type type = cmark_node_get_type(node);
  switch (type) {
    case CMARK_NODE_TEXT:
      return Inline::text(literal(node));
    case CMARK_NODE_SOFTBREAK:
      return Inline::softBreak();
    case CMARK_NODE_LINEBREAK:
      return Inline::lineBreak();
    case CMARK_NODE_CODE:
      return Inline::code(literal(node));
    case CMARK_NODE_HTML_INLINE:
      return Inline::html(literal(node));
    case CMARK_NODE_EMPH:
      return Inline::emphasis(convertInlines(node, depth + 1));
    case CMARK_NODE_STRONG:
      return Inline::strong(convertInlines(node, depth + 1));
    case CMARK_NODE_IMAGE:
      return Inline::image(url(node), convertInlines(node, depth + 1));
    case CMARK_NODE_LINK:
      return Inline::link(url(node), convertInlines(node, depth + 1));
    default:
      // Strikethrough is only known at run time, so it is tested here by equality.
      if (type == extensionNodeTypes().strikethrough) {
        return Inline::strikethrough(convertInlines(node, depth + 1));
      }
      return std::nullopt;
  }
}

}  // namespace

const std::vector<CommonMarkExtension>& CommonMarkExtension::defaultExtensions() {
  static const std::vector<CommonMarkExtension> extensions = [] {
    // Registration must come first, so that parse can find these names with
    // cmark_find_syntax_extension.
    extensionNodeTypes();
    return std::vector<CommonMarkExtension>{
        {"autolink"}, {"strikethrough"}, {"table"}, {"tagfilter"}, {"tasklist"}};
  }();
  return extensions;
}

// The current tree is released first; other is left with a null pointer, so its destructor frees
// nothing, and the arena moves along with the tree.
CommonMarkNode& CommonMarkNode::operator=(CommonMarkNode&& other) noexcept {
  if (this != &other) {
    release();
    pointer_ = std::exchange(other.pointer_, nullptr);
    arena_ = std::move(other.arena_);
  }
  return *this;
}

CommonMarkNode::~CommonMarkNode() {
  release();
}

void CommonMarkNode::release() {
  // Only a document owns its tree; other nodes borrow from one.
  if (pointer_ && cmark_node_get_type(pointer_) == CMARK_NODE_DOCUMENT) cmark_node_free(pointer_);
  pointer_ = nullptr;
  arena_.reset();
}

std::optional<CommonMarkNode> CommonMarkNode::parse(
    std::string_view markdown, const std::vector<CommonMarkExtension>& extensions,
    std::int32_t options) {
  extensionNodeTypes();
  // A repaired copy exists only when the input was invalid; otherwise the caller's view is parsed
  // as it is.
  const std::optional<std::string> repaired = foundation::utf8::repairedIfInvalid(markdown);
  const std::string_view text = repaired ? std::string_view(*repaired) : markdown;

  // Finishing a parse adds the extensions' special characters to the library's global
  // inline tables and removes them again, so two parses at once corrupt each other.
  static std::mutex parsing;
  const std::lock_guard lock(parsing);
  auto arena = std::make_shared<ParseArena>();
  // The scope lasts from parser creation to parser free, so all allocation made through the arena
  // allocator during the parse stays within this arena.
  const ParseArena::Scope scope(*arena);
  cmark_parser* parser = cmark_parser_new_with_mem(options, ParseArena::allocator());
  for (const CommonMarkExtension& extension : extensions) {
    // Unknown extension names are skipped without any error.
    if (cmark_syntax_extension* syntax = cmark_find_syntax_extension(extension.rawValue.c_str())) {
      cmark_parser_attach_syntax_extension(parser, syntax);
    }
  }
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* document = cmark_parser_finish(parser);
  cmark_parser_free(parser);
  if (!document) return std::nullopt;
  CommonMarkNode node(document);
  // The arena moves into the node, so it lives exactly as long as the tree built in it.
  node.arena_ = std::move(arena);
  return node;
}

bool CommonMarkNode::isTaskList() const {
  return markdown::isTaskList(pointer_);
}

std::vector<std::string> CommonMarkNode::tableColumnAlignments() const {
  return markdown::tableColumnAlignments(pointer_);
}

std::vector<Block> parseMarkdown(std::string_view markdown) {
  // parseWithLongBlocks receives parseMarkdownTopLevel as its callback; if it returns nothing, the
  // whole text is parsed here, and a failed parse yields no blocks.
  if (auto parsed = parseWithLongBlocks(markdown, &parseMarkdownTopLevel))
    return std::move(parsed->blocks);
  const auto document =
      CommonMarkNode::parse(markdown, CommonMarkExtension::defaultExtensions(), 0);
  return document ? makeBlocks(*document) : std::vector<Block>{};
}

ParsedTopLevel parseMarkdownTopLevel(std::string_view markdown) {
  if (auto parsed = parseWithLongBlocks(markdown, &parseMarkdownTopLevel))
    return std::move(*parsed);
  ParsedTopLevel parsed;
  const auto document =
      CommonMarkNode::parse(markdown, CommonMarkExtension::defaultExtensions(), 0);
  if (!document) return parsed;
  std::optional<ParseArena::Scope> scope;
  // The scope must be held while converting, because reading literals allocates in the document's
  // arena.
  if (document->arena_) scope.emplace(*document->arena_);
  cmark_node* root = document->pointer();
  parsed.blocks.reserve(childCount(root));
  for (cmark_node* child = cmark_node_first_child(root); child; child = cmark_node_next(child)) {
    // Each top-level node records its start and end source lines and the block index it would
    // take; a node that converts to nothing still gets an entry, so after an unsupported first
    // node both that entry and the next block's entry hold index 0.
    parsed.nodes.push_back(
        {cmark_node_get_start_line(child), cmark_node_get_end_line(child), parsed.blocks.size()});
    if (auto block = convertBlock(child, 1)) parsed.blocks.push_back(std::move(*block));
  }
  return parsed;
}

std::vector<Block> makeBlocks(const CommonMarkNode& document) {
  // Reading a literal copies it into the node's memory the first time.
  std::optional<ParseArena::Scope> scope;
  if (document.arena_) scope.emplace(*document.arena_);
  return convertBlocks(document.pointer(), 1);
}

std::optional<Block> makeBlock(const CommonMarkNode& node) {
  return convertBlock(node.pointer(), 1);
}

std::optional<Inline> makeInline(const CommonMarkNode& node) {
  // Conversion starts at depth 2, counting the block that would contain this inline.
  return convertInline(node.pointer(), 2);
}

}  // namespace markdown
