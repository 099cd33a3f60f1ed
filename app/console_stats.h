#pragma once

#include <QObject>
#include <string>

namespace turnova {

class Tform_mixer;

// What `sorvelo-turnova --stats` prints as the console closes: the decks' outputs' underruns
// over the whole run, what each deck's display shows of its track's tempo and key, and how far
// the background analysis came, one "name=value" line each ("underruns=0",
// "deckA=128,00 BPM · 8A", "deckB=", "analysis=Analisando 12 de 300").
std::string ConsoleStats(Tform_mixer& console);

// Prints ConsoleStats on standard output when the console it watches is about to close, while
// its decks still hold their tracks.
class ConsoleStatsOnClose : public QObject {
 public:
  explicit ConsoleStatsOnClose(Tform_mixer& console);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Tform_mixer& console_;
  bool printed_ = false;
};

}  // namespace turnova
