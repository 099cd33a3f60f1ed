#pragma once

#include <string>

namespace turnova {

// `text` (UTF-8; other bytes read as replacement characters) as the collection compares it
// when searching and sorting: case folded and without accents, so "José" and "JOSE" both give
// "jose".
std::string FoldedText(const std::string& text);

}  // namespace turnova
