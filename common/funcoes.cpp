/*
 * Pads text with zeros, and puts a beep before the platform's message and confirmation boxes.
 */
#include "common/funcoes.h"

#include "platform/platform_services.h"

namespace turnova {

std::string preenche_zeros(const std::string& text, int width) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  const std::string trimmed = text.substr(first);
  // Signed arithmetic lets a text longer than width give a negative pad instead of a huge unsigned
  // one: "12345" at width 3 gives -2.
  const long pad = static_cast<long>(width) - static_cast<long>(trimmed.size());
  if (pad <= 0) return text;
  return std::string(static_cast<std::size_t>(pad), '0') + trimmed;
}

void mensagem_erro(PlatformServices& platform, const std::string& text) {
  platform.beep();
  platform.showMessage(text);
}

bool confirma(PlatformServices& platform, const std::string& text) {
  platform.beep();
  return platform.askOkCancel(text, "Quelmo Sistemas");
}

}  // namespace turnova
