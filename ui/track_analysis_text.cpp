/*
 * Collects the known tempo and key in a list and joins them with a middle dot, so a missing part
 * leaves no stray separator.
 */
#include "ui/track_analysis_text.h"

#include <QLocale>

namespace turnova {
namespace {

QString utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The locale is fixed, so 128 with two decimals reads "128,00" whatever the system's locale.
QString Decimal(double value, int decimals) {
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, 'f', decimals);
}

// One flag covers the whole analysis, so tempo and key are marked together or not at all.
QString TagMark(const TrackAnalysis& analysis) {
  return analysis.FromTags ? QStringLiteral("*") : QString();
}

}  // namespace

QString KeyText(MusicalKey key) {
  return QStringLiteral("%1 (%2)").arg(utf8(KeyName(key)), utf8(WheelName(key)));
}

QString DeckTempoText(const TrackAnalysis& analysis, double heardBpm) {
  QStringList parts;
  // The analysed tempo is only a gate here; the number written is `heardBpm`.
  if (analysis.Bpm > 0 && heardBpm > 0)
    parts << Decimal(heardBpm, 2) + TagMark(analysis) + QStringLiteral(" BPM");
  if (analysis.Key) parts << utf8(WheelName(*analysis.Key)) + TagMark(analysis);
  return parts.join(QStringLiteral(" · "));
}

QString AnalysisHintText(const TrackAnalysis& analysis) {
  QStringList parts;
  if (analysis.Bpm > 0)
    parts << QStringLiteral("BPM ") + Decimal(analysis.Bpm, 1) + TagMark(analysis);
  if (analysis.Key) parts << QStringLiteral("Tom ") + KeyText(*analysis.Key) + TagMark(analysis);
  // Leaving before the note is added keeps a tagged track with neither value from showing the "*"
  // line alone.
  if (parts.isEmpty()) return QString();
  QString text = parts.join(QStringLiteral(" · "));
  if (analysis.FromTags) text += QStringLiteral("\n* da etiqueta do arquivo");
  return text;
}

}  // namespace turnova
