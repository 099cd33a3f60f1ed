// Each deck's EQ and filter: the deck keeps its setting and hands it to every channel it loads;
// its EQ window, opened from the frequency menu, turns the same setting.

#include <algorithm>
#include <cmath>

#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/deck_eq_window.h"

namespace turnova {

// Keeps one EQ setting per deck: a setter changes it in the deck record, then applyEq passes it to
// the loaded channel and to the EQ window, where these exist. The window's dials and buttons call
// the same setters, so both routes stay in step. The menu items are dereferenced here, so
// buildDecks must have run first.
void Tform_mixer::connectEqHandlers() {
  EqualizadorA->OnClick = handler(&Tform_mixer::EqualizadorAClick);
  EqualizadorB->OnClick = handler(&Tform_mixer::EqualizadorBClick);
}

void Tform_mixer::EqualizadorAClick(QObject*) { openDeckEq(*deckA_); }
void Tform_mixer::EqualizadorBClick(QObject*) { openDeckEq(*deckB_); }

void Tform_mixer::setDeckEqGain(std::int32_t n, EqBand band, double db) {
  DeckRecord& deck = deckNumbered(n);
  deck.eq.Gain(band) = std::min(db, DeckEqSettings::kMaxGainDb);
  applyEq(deck);
}

void Tform_mixer::setDeckEqKill(std::int32_t n, EqBand band, bool kill) {
  DeckRecord& deck = deckNumbered(n);
  deck.eq.Kill(band) = kill;
  applyEq(deck);
}

void Tform_mixer::setDeckFilter(std::int32_t n, double value) {
  DeckRecord& deck = deckNumbered(n);
  // NaN needs its own test because std::clamp would return it unchanged; 1.5 becomes 1 and -3
  // becomes -1.
  deck.eq.filter = std::isnan(value) ? 0 : std::clamp(value, -1.0, 1.0);
  applyEq(deck);
}

void Tform_mixer::applyEq(DeckRecord& deck) {
  if (deck.channel != nullptr) deck.channel->SetEq(deck.eq);
  if (deck.eqWindow != nullptr) deck.eqWindow->Show(deck.eq);
}

void Tform_mixer::openDeckEq(DeckRecord& deck) {
  if (deck.eqWindow == nullptr) {
    auto* window = new DeckEqWindow(QString::fromUtf8(deck.eqTitle), this);
    // The lambdas capture the number, not the record, so the setters look the deck up again at
    // each turn.
    const std::int32_t n = deck.number;
    for (int b = 0; b < kEqBands; ++b) {
      const auto band = static_cast<EqBand>(b);
      QObject::connect(
          window->gains[b], &QDial::valueChanged, window,
          [this, n, band](int position) { setDeckEqGain(n, band, EqKnobDb(position)); });
      QObject::connect(window->kills[b], &QPushButton::clicked, window,
                       [this, n, band](bool kill) { setDeckEqKill(n, band, kill); });
    }
    QObject::connect(window->filter, &QDial::valueChanged, window,
                     [this, n](int position) { setDeckFilter(n, FilterKnobValue(position)); });
    deck.eqWindow = window;
  }
  // Needed for a new window too, since the setting may have changed before it was first opened.
  deck.eqWindow->Show(deck.eq);
  deck.eqWindow->show();
  deck.eqWindow->raise();
  deck.eqWindow->activateWindow();
}

}  // namespace turnova
