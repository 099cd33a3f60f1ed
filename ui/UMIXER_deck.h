#pragma once

// What makes one deck of the console: its mixer, lists, channel, timer, controls and state, as
// references to the window's own fields. Deck A and deck B run the same code on their records,
// and the window hands them out, read only, to whoever looks at a deck by role.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analysis/track_analysis.h"
#include "engine/dsmixer.h"
#include "mixing/beat_match.h"
#include "platform/timer.h"
#include "ui/UMIXER.h"

namespace turnova {

// The message a deck shows when the file of its list's current item is not there.
struct MissingFileMessage {
  const char* before;  // UTF-8
  bool showsPath;      // the path goes between `before` and `after`
  const char* after;   // UTF-8
};

struct DeckRecord {
  // 1 for deck A, 2 for deck B: the number limpa_mixer and limpa_grafico take.
  std::int32_t number;
  std::unique_ptr<TDSMixer>& mixer;
  ListBox* list;
  PathListBox* paths;
  TDSMixerChannel*& channel;
  Timer& timer;

  BitBtn* play;
  BitBtn* pause;
  BitBtn* stop;
  BitBtn* fade;
  CheckBox* loop;
  TrackBar* volume;
  TrackBar* pan;
  TrackBar* frequency;
  // "Manter tom" in the frequency menu: the deck's tracks keep their key at any frequency.
  MenuItem* keyLock;
  // "Qualidade alta" beside it: key lock through the finer engine, which costs more.
  MenuItem* keyLockQuality;
  // "Pré-escuta" in the list's menu: the deck's tracks in the headphones as well.
  MenuItem* cue;
  TrackBar* position;
  Label* time;
  Label* total;
  Label* frequencyLabel;
  Label* trackName;
  ProgressBar* positionBar;
  ProgressBar* levelMeter;
  PaintBox* graphLeft;
  PaintBox* graphRight;
  // What the housekeeping tick keeps in step with the deck: its volume bar beside the
  // crossfader, its Mix button and its list's delete buttons.
  ProgressBar* volumeBar;
  SpeedButton* mix;
  BitBtn* removeAll;
  BitBtn* removeCurrent;
  // The list's song counter, and the deck's volume gauge beside the crossfader.
  Panel* counter;
  Gauge* volumeGauge;

  bool& fadedOut;
  std::uint8_t& timeMode;
  std::int32_t& defaultFrequency;
  DeckGraph& graph;
  MissingFileMessage missingFile;
  // The deck's EQ and filter, its "Equalizador..." item in the frequency menu, its EQ window
  // (absent until first opened) and that window's title.
  DeckEqSettings& eq;
  MenuItem* eqItem;
  DeckEqWindow*& eqWindow;
  const char* eqTitle;  // UTF-8

  // Set while the seek writes the channel's position, whose stop belongs to the seek.
  bool seeking = false;
  // Set while the deck waits, held where it was heard last, for its lost output to return.
  bool heldByLostOutput = false;
  // The loads of the deck begun so far and the newest of them that has ended. A load opens its
  // file with the timers going on (a long file on a slow disk may take a while), so one of them
  // can begin another.
  std::uint64_t loadsBegun = 0;
  std::uint64_t newestLoadEnded = 0;
  // A Play asked for while the deck opens its next track, to start that track once it is loaded.
  bool playWhenLoaded = false;

  // What is known of the loaded track (tempo and grid, loudness, audible span); none when the
  // console has nowhere to look it up or the track was never analysed.
  std::optional<TrackAnalysis> analysis{};
  // "Sincronizar" and "Tocar na batida" in the frequency menu.
  MenuItem* sync = nullptr;
  MenuItem* playOnBeat = nullptr;
  // The frequency "Sincronizar" chose while the deck did not play: its next Play starts there.
  std::optional<std::uint32_t> frequencyAtPlay{};
  // Where the next Play starts the track (ms), when not where the channel stands.
  std::optional<std::int32_t> startAtMs{};
  // The output frames the next Play waits before the track sounds, when a hand-over placed it.
  std::optional<std::uint64_t> startDelayFrames{};
  // A beat-matched hand-over from this deck to the other: the downbeat of this deck's track
  // (a frame of its file) that the other deck's first downbeat falls on, and the fade's length.
  struct BeatHandOver {
    double downbeat = 0;
    std::int32_t fadeMs = 0;
  };
  std::optional<BeatHandOver> beatHandOver{};
  // After a beat-matched start the deck goes back to its own frequency: from `from` Hz to `to`,
  // between two frames of its file.
  struct TempoReturn {
    double from = 0;
    double to = 0;
    double start = 0;
    double end = 0;
  };
  std::optional<TempoReturn> tempoReturn{};

  bool opening() const { return newestLoadEnded < loadsBegun; }
};

// How the deck plays its track's beat grid now, at `frequency`; none without a channel or a
// grid (UMIXER_sync.cpp).
std::optional<PlayingGrid> playingGrid(const DeckRecord& deck, double frequency);

// Fades the channel down to `endVolume` over `time` ms, never up: a channel already quieter stays
// where it is, and its fade ends there.
inline void fadeDown(TDSMixerChannel& channel, std::int32_t time, std::int32_t endVolume) {
  channel.Fade(time, std::min(endVolume, channel.Volume()));
}

}  // namespace turnova
