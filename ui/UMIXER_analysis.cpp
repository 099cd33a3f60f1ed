// The collection's tracks analysed in the background while the console runs: each result is
// stored in the collection by the analysis, taken by a deck that holds its track and shown in
// the window "Biblioteca"; a deck's new track goes first. What is known of a deck's track is
// drawn in its display, at the tempo it plays now, and in the catalog row's hint.

#include <exception>

#include "library/collection_analysis.h"
#include "mixing/beat_match.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/controls/look.h"
#include "ui/library_window.h"
#include "ui/track_analysis_text.h"

namespace turnova {

void Tform_mixer::connectAnalysisHandlers() {
  deckA_->display = DisplayA;
  deckB_->display = DisplayB;
  for (Panel* display : {DisplayA, DisplayB}) {
    // Under the time, which leaves a line free below its digits.
    display->SetNotePlace(QRect(8, 44, 118, 12), sans_font(10));
  }
}

void Tform_mixer::StartCollectionAnalysis(int workers, AnalysisService::Analyse analyse) {
  if (collection_ == nullptr) openCollection();
  collectionAnalysis_ = std::make_unique<CollectionAnalysis>(
      *collection_, services_.scheduler,
      CollectionAnalysis::Events{[this](const std::string& path, const TrackAnalysis& analysis) {
                                   run_handler(services_.platform,
                                               [&] { trackAnalysed(path, analysis); });
                                 },
                                 [this](const CollectionAnalysisProgress& progress) {
                                   if (Biblioteca != nullptr)
                                     Biblioteca->ShowAnalysisProgress(progress);
                                 }},
      workers, std::move(analyse));
  collectionAnalysis_->AnalyseCollection();
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) analyseFirstIfUnknown(*deck);
}

void Tform_mixer::analyseFirstIfUnknown(DeckRecord& deck) {
  if (collectionAnalysis_ == nullptr || deck.channel == nullptr) return;
  // A result of this analyser, a failure's too, is not asked for again; a tag only stands in.
  if (deck.analysis && !deck.analysis->FromTags &&
      deck.analysis->AnalyserVersion >= kAnalyserVersion) {
    return;
  }
  collectionAnalysis_->AnalyseFirst(deck.channel->FileName());
}

void Tform_mixer::trackAnalysed(const std::string& path, const TrackAnalysis& analysis) {
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
    if (deck->channel == nullptr || deck->channel->FileName() != path) continue;
    // A track that could not be analysed keeps what its tags said of it.
    if (!analysis.Failure.empty() && deck->analysis) continue;
    deck->analysis = analysis;
    showDeckTempo(*deck, true);
    // A track not yet heard takes its level now; one playing keeps the level it is heard at.
    if (!deck->channel->Playing()) applyLevel(*deck);
  }
  if (Biblioteca != nullptr) Biblioteca->ShowAnalysis(path, analysis);
}

void Tform_mixer::showDeckTempo(DeckRecord& deck, bool changed) {
  if (deck.display == nullptr) return;
  const bool known = deck.channel != nullptr && deck.analysis.has_value();
  const double heard =
      known && deck.analysis->Bpm > 0
          ? HeardBpm(deck.analysis->Bpm, frequencyOf(deck), deck.channel->Format().nSamplesPerSec)
          : 0;
  if (!changed && heard == deck.tempoShown) return;
  deck.tempoShown = heard;
  deck.display->SetNote(known ? DeckTempoText(*deck.analysis, heard) : QString());
}

QString Tform_mixer::analysisHint(const std::string& path) const {
  if (services_.analysis == nullptr) return QString();
  try {
    if (const std::optional<TrackAnalysis> known = services_.analysis->Lookup(path))
      return AnalysisHintText(*known);
  } catch (const std::exception&) {
    // A collection that cannot answer knows nothing of the track.
  }
  return QString();
}

}  // namespace turnova
