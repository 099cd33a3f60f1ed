#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace turnova {

// The line (from 1) that holds byte `offset` of `text`.
int lineAt(std::string_view text, std::size_t offset);

// Where element `index` of the array under `key` of the top-level object of the JSON `text`
// starts, for messages that point at it; nothing when the text has no such element.
std::optional<std::size_t> arrayElementOffset(std::string_view text, std::string_view key,
                                              std::size_t index);

}  // namespace turnova
