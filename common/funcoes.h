#pragma once

#include <string>

namespace turnova {

class PlatformServices;

// Pads `text` on the left with '0' up to `width` characters. Leading blanks and control
// characters are dropped before measuring; when the trimmed text already fills the width the
// original text comes back untouched, blanks included.
std::string preenche_zeros(const std::string& text, int width);

// Beeps, then shows `text` in a plain message box with a single OK button.
void mensagem_erro(PlatformServices& platform, const std::string& text);

// Beeps, then asks `text` in an OK/Cancel box captioned "Quelmo Sistemas"; true only for OK.
bool confirma(PlatformServices& platform, const std::string& text);

}  // namespace turnova
