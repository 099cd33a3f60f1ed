// turnova-tool automix: an Auto Mix session of two playlists, run by the console's own window
// in virtual time and written to a WAV file as the sound device heard it.
#include <QApplication>
#include <QPointer>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/track_analyser.h"
#include "engine/virtual_sound_backend.h"
#include "platform/virtual_scheduler.h"
#include "soundcard/virtual_sound_card.h"
#include "tools/commands.h"
#include "tools/mixdown_writer.h"
#include "tools/offscreen_application.h"
#include "tools/terminal_platform_services.h"
#include "tools/tool_arguments.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/media_control.h"

namespace turnova::tool {

namespace {

// Virtual time moves in steps this long; a deck start is reported at the end of its step.
constexpr std::uint64_t kStepMs = 10;
// The console plays for at most a day when no list ever comes to its end.
constexpr std::uint64_t kLongestSessionMs = 24ull * 60 * 60 * 1000;
constexpr std::uint32_t kDeviceRate = 44100;

struct AutomixOptions {
  std::string listA;
  std::string listB;
  std::string out;
  std::optional<long long> mixTime;
  std::optional<long long> crossfader;
  std::optional<long long> minutes;
  // The Auto Mix options of the crossfader's menu: on the beat, at one loudness, without the
  // tracks' silences.
  bool beats = false;
  bool level = false;
  bool skipSilence = false;
};

// One deck as the session watches it: which channel played at the last look, and which entries
// of its list have been started.
struct WatchedDeck {
  WatchedDeck(char deckName, ListBox* deckList, TDSMixerChannel*& deckChannel)
      : name(deckName), list(deckList), channel(deckChannel) {}

  char name;
  ListBox* list;
  TDSMixerChannel*& channel;
  TDSMixerChannel* lastPlaying = nullptr;
  std::set<int> started;

  bool playing() const { return channel != nullptr && channel->Playing(); }
  bool listDone() const { return static_cast<int>(started.size()) >= list->Count(); }
};

// A checkable item of the window's menus is checked as the user's click checks it.
void Check(MenuItem& item) {
  if (!item.isChecked()) item.trigger();
}

// The mix time field reaches the wanted value by its spin buttons, as the user's clicks do.
void SetMixTime(Tform_mixer& form, long long ms) {
  while (form.MixTime() < ms) form.SpinButton1UpClick(&form);
  while (form.MixTime() > ms) form.SpinButton1DownClick(&form);
}

class Session {
 public:
  Session(const AutomixOptions& options, const TrackAnalysisSource& analyses)
      : options_(options),
        analyses_(analyses),
        form_(new Tform_mixer(ConsoleServices{scheduler_, platform_, sound_, card_, clips_})),
        decks_{WatchedDeck{'A', form_->deck(1).list, form_->deck(1).channel},
               WatchedDeck{'B', form_->deck(2).list, form_->deck(2).channel}},
        mix_(options.out, kDeviceRate) {
    form_->UseAnalyses(&analyses);
  }
  ~Session() { delete form_.data(); }

  int Run() {
    const auto opening = std::chrono::steady_clock::now();
    form_->OpenStartPlaylists({options_.listA, options_.listB});
    platform_.FailOnShown();
    if (options_.beats || options_.level || options_.skipSilence) AnalyseLists(opening);
    if (options_.mixTime) SetMixTime(*form_, *options_.mixTime);
    // The crossfader as the user moves it.
    if (options_.crossfader) form_->TrackBar18->setValue(static_cast<int>(*options_.crossfader));
    if (options_.beats) Check(*form_->MixarNaBatida);
    if (options_.level) Check(*form_->IgualarVolumes);
    if (options_.skipSilence) Check(*form_->PularSilencios);
    if (form_->ListBox1->Count() == 0 && form_->ListBox2->Count() == 0) {
      throw std::runtime_error("Both playlists are empty: there is nothing to mix.");
    }
    // Nothing has moved virtual time yet: the session and the devices' recordings start at 0.
    // With one list empty the other plays on its own, as the console's "Continuo Play" does.
    if (form_->ListBox1->Count() > 0) {
      form_->BitBtn2Click(form_);
    } else {
      form_->BitBtn6Click(form_);
    }
    platform_.FailOnShown();

    const std::uint64_t limit = options_.minutes
                                    ? static_cast<std::uint64_t>(*options_.minutes) * 60000
                                    : kLongestSessionMs;
    std::uint64_t heard = 0;
    while (true) {
      NoteStarts();
      heard = scheduler_.elapsedMs();
      if (heard >= limit || (!options_.minutes && !decks_[0].playing() && !decks_[1].playing())) {
        break;
      }
      scheduler_.advance(kStepMs);
      platform_.FailOnShown();
      sound_.DrainRecordings([this](const auto& recording) { mix_.Add(recording); });
      mix_.WriteUntil(scheduler_.elapsedMs());
    }
    mix_.WriteUntil(heard);
    // A mix without music is no mix; the unfinished file goes with the writer.
    if (!mix_.HoldsSound()) {
      throw std::runtime_error("Nothing was heard: no track of the playlists sounded.");
    }
    mix_.Finish();
    std::printf("heard_ms=%llu\n", static_cast<unsigned long long>(heard));
    return 0;
  }

 private:
  // Every track of both lists is analysed before the mix, as the collection would have it
  // stored: the mix then runs at full speed. How long the lists took to open with their tracks
  // analysed (the first of each list as the deck loaded it) is reported apart.
  void AnalyseLists(std::chrono::steady_clock::time_point start) {
    for (const PathListBox* paths : {form_->ListBox3, form_->ListBox4}) {
      for (int i = 0; i < paths->Count(); ++i) analyses_.Lookup(paths->Path(i));
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    std::printf("analysed_ms=%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
  }

  // Reports each deck that started since the last look. Once every entry of both lists has been
  // started, Auto Mix is switched off, so the last track plays out and nothing follows it.
  void NoteStarts() {
    for (WatchedDeck& deck : decks_) {
      if (!deck.playing()) {
        deck.lastPlaying = nullptr;
        continue;
      }
      if (deck.channel == deck.lastPlaying) continue;
      deck.lastPlaying = deck.channel;
      deck.started.insert(deck.list->ItemIndex());
      std::printf("at_ms=%llu deck=%c track=%s\n",
                  static_cast<unsigned long long>(scheduler_.elapsedMs()), deck.name,
                  deck.channel->FileName().c_str());
    }
    if (!options_.minutes && form_->CheckBox2->Checked() && decks_[0].listDone() &&
        decks_[1].listDone()) {
      form_->CheckBox2->setChecked(false);
      form_->CheckBox2Click(form_);
    }
  }

  const AutomixOptions& options_;
  const TrackAnalysisSource& analyses_;
  VirtualScheduler scheduler_;
  VirtualSoundBackend sound_{scheduler_};
  // Offline, no sound card is touched.
  VirtualSoundCard card_;
  TerminalPlatformServices platform_;
  NoMediaControl clips_;
  QPointer<Tform_mixer> form_;
  std::array<WatchedDeck, 2> decks_;
  MixdownWriter mix_;
};

}  // namespace

int RunAutomix(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--out", "--mix-time", "--crossfader", "--minutes"},
                            {"--beats", "--level", "--skip-silence"});
  if (arguments.positional().size() != 2)
    throw std::invalid_argument("LIST_A and LIST_B are needed");
  AutomixOptions options;
  options.listA = arguments.positional()[0];
  options.listB = arguments.positional()[1];
  const std::optional<std::string> out = arguments.text("--out");
  if (!out) throw std::invalid_argument("--out MIX.wav (or .flac, .ogg, .mp3) is needed");
  options.out = *out;
  if (arguments.has("--mix-time")) {
    options.mixTime = arguments.integer("--mix-time", 0);
    if (*options.mixTime < 0 || *options.mixTime > 10000 || *options.mixTime % 100 != 0) {
      throw std::invalid_argument("--mix-time is a multiple of 100 from 0 to 10000");
    }
  }
  if (arguments.has("--crossfader")) {
    options.crossfader = arguments.integer("--crossfader", 0);
    if (*options.crossfader < 0 || *options.crossfader > 20000) {
      throw std::invalid_argument("--crossfader is 0 to 20000");
    }
  }
  if (arguments.has("--minutes")) {
    options.minutes = arguments.integer("--minutes", 1);
  }
  options.beats = arguments.has("--beats");
  options.level = arguments.has("--level");
  options.skipSilence = arguments.has("--skip-silence");

  const OffscreenApplication application;
  // Each track is analysed when it is first looked up, once.
  const AnalysingTrackSource analyses;
  Session session(options, analyses);
  return session.Run();
}

}  // namespace turnova::tool
