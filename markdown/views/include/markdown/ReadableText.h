#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "markdown/Block.h"

namespace markdown {

// A document as its views show it, for a screen reader to read as text: the words without their
// markup, each block on lines of its own, list items after the markers the basic theme draws
// ("•", "◦", "▪" by depth, "1.", a box for a task), a table a row a line with its cells apart,
// code as it stands, images by their descriptions.
std::string readableText(const std::vector<Block>& blocks);
std::string readableText(std::string_view markdown);

}  // namespace markdown
