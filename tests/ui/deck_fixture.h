#pragma once

// The console with tracks written for its decks: WAV files in a temporary directory, deck lists
// filled directly, and the controls of each deck by role.

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/ui/console_fixture.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

class DeckTest : public ConsoleTest {
 protected:
  const DeckRecord& deckA() const { return form->deck(1); }
  const DeckRecord& deckB() const { return form->deck(2); }
  const DeckRecord& deck(char name) const { return name == 'A' ? deckA() : deckB(); }

  // The deck's handlers, as the controls run them.
  void load(char name) { name == 'A' ? form->ListBox1Click(form) : form->ListBox2Click(form); }
  void play(char name) { name == 'A' ? form->BitBtn2Click(form) : form->BitBtn6Click(form); }
  void pause(char name) { name == 'A' ? form->BitBtn3Click(form) : form->BitBtn7Click(form); }
  void stop(char name) { name == 'A' ? form->BitBtn4Click(form) : form->BitBtn8Click(form); }
  void fadeOut(char name) { name == 'A' ? form->BitBtn5Click(form) : form->BitBtn9Click(form); }
  void tick(char name) { name == 'A' ? form->Timer1Timer(nullptr) : form->Timer2Timer(nullptr); }

  // Writes a PCM WAV file and returns its path.
  std::string wav(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                  std::uint16_t bits, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.File(name);
    WriteWaveFile(path, PcmFormat(rate, channels, bits), bytes.data(), bytes.size());
    return path;
  }
  // A 44100 Hz 16-bit stereo sine of `hz` at `amplitude` (of full scale), `ms` long.
  std::string tone(const std::string& name, std::uint32_t ms, double hz = 440,
                   double amplitude = 0.5) {
    const std::vector<std::int16_t> samples =
        test::SineFrames(hz, 44100, ms * 441 / 10, 2, amplitude);
    const std::string path = dir.File(name);
    WriteWaveFile(path, PcmFormat(44100, 2, 16), samples.data(), samples.size() * 2);
    return path;
  }

  // Appends a track to a deck's list (display name and full path, in step).
  void add(char name, const std::string& path) {
    const DeckRecord& d = deck(name);
    d.list->Add(QString::fromStdString(path.substr(path.rfind('/') + 1)));
    d.paths->AddPath(path);
  }
  // Appends the track and loads the list's current item.
  void addAndLoad(char name, const std::string& path) {
    add(name, path);
    deck(name).list->SetItemIndex(deck(name).list->Count() - 1);
    load(name);
  }

  // Which of Play, Pause, Stop and Fade out are enabled, as "PpSF" with "-" for disabled.
  static std::string buttons(const DeckRecord& d) {
    std::string state;
    state += d.play->isEnabled() ? 'P' : '-';
    state += d.pause->isEnabled() ? 'p' : '-';
    state += d.stop->isEnabled() ? 'S' : '-';
    state += d.fade->isEnabled() ? 'F' : '-';
    return state;
  }

  // The 16-bit stereo samples of a recording from sample `from` on.
  static std::vector<std::int16_t> heardSince(const VirtualSoundBackend::Recording& recording,
                                              std::size_t from) {
    std::vector<std::int16_t> samples(recording.bytes.size() / 2);
    std::memcpy(samples.data(), recording.bytes.data(), samples.size() * 2);
    samples.erase(samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(std::min(from, samples.size())));
    return samples;
  }
  // The largest absolute sample of one side (0 left, 1 right) of 16-bit stereo samples.
  static double peak(const std::vector<std::int16_t>& samples, int side) {
    int highest = 0;
    for (std::size_t i = static_cast<std::size_t>(side); i < samples.size(); i += 2) {
      highest = std::max(highest, std::abs(static_cast<int>(samples[i])));
    }
    return highest;
  }

  test::TempDir dir;
};

}  // namespace turnova
