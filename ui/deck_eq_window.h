#pragma once

#include <QDial>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "engine/deck_eq.h"

namespace turnova {

// A deck's EQ knob: positions -100 (the band gone) .. 0 (flat) .. 100 (+6 dB). The left half
// turns the band's level down as the square of the knob, the right half up in dB.
double EqKnobDb(int position);
int EqKnobPosition(double db);
// The filter knob: positions -100 .. 100 for the filter's -1 .. 1.
double FilterKnobValue(int position);
int FilterKnobPosition(double value);

// A deck's EQ window: the low, mid and high knobs, a kill button under each, and the filter
// knob. It holds only the controls; the main window connects them to the deck.
class DeckEqWindow : public QWidget {
 public:
  DeckEqWindow(const QString& title, QWidget* parent);

  // Shows `settings` on the controls; the controls' signals stay quiet meanwhile, so only the
  // user's moves reach the deck.
  void Show(const DeckEqSettings& settings);

  std::array<QDial*, kEqBands> gains{};
  std::array<QPushButton*, kEqBands> kills{};
  QDial* filter = nullptr;
  std::array<QLabel*, kEqBands> gainTexts{};
  QLabel* filterText = nullptr;
};

}  // namespace turnova
