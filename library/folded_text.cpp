#include "library/folded_text.h"

#include <QString>

namespace turnova {

std::string FoldedText(const std::string& text) {
  bool plain = true;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) {
    std::string folded = text;
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  // Compatibility decomposition splits "é" into "e" and its accent (and "ﬁ" into "fi"); the
  // accents are then dropped.
  const QString decomposed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                 .normalized(QString::NormalizationForm_KD);
  QString bare;
  bare.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) bare.append(c);
  const QByteArray folded = bare.toCaseFolded().toUtf8();
  return std::string(folded.constData(), static_cast<std::size_t>(folded.size()));
}

}  // namespace turnova
