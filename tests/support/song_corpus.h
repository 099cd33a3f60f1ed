#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/musical_key.h"

namespace turnova {

// Songs made for tests and benchmarks: written as MIDI, rendered by fluidsynth with the General
// MIDI soundfont and encoded, so their tempo, beats, key and silences are known exactly.

enum class SongFormat { Wav, Mp3, Flac };

enum class DrumPattern {
  // Kick on 1 and 3, snare on 2 and 4, hi-hat on the eighths.
  Backbeat,
  // Kick on every beat, hi-hat on the off-beats, clap on 2 and 4.
  FourOnTheFloor,
  // Kick on 1, snare on 3, hi-hat on the beats: the feel of half the tempo.
  HalfTime,
};

struct SongSection {
  int Bars = 8;
  // Intros and breakdowns have none: chords, bass and arpeggio only.
  bool Drums = true;
  // The section's own tempo; 0 keeps the song's.
  double Bpm = 0;
};

struct SongDescription {
  // Quarter notes per minute (the MIDI file holds it to the microsecond per beat: see SongBpm).
  double Bpm = 120;
  MusicalKey Key;
  // Played in order, in 4/4, each starting on a downbeat.
  std::vector<SongSection> Sections = {{8, true}};
  DrumPattern Drums = DrumPattern::Backbeat;
  // The General MIDI drum kit the drums play on: 0 the standard kit, 16 power, 25 TR-808,
  // 40 brushes, 48 orchestra...
  int DrumKit = 0;
  // Where the off-beat eighths fall, as a fraction of the beat: 0.5 straight, 2/3 a triplet
  // swing.
  double Offbeat = 0.5;
  // Digital silence before the first note and after the last note's release, in ms.
  int LeadSilenceMs = 0;
  int TailSilenceMs = 0;
  SongFormat Format = SongFormat::Wav;
  // Above 96 kHz, the most fluidsynth renders, the song is resampled by sox.
  int Rate = 44100;
  // One channel holds both of the synth's folded; more than two repeat its pair (not in MP3).
  int Channels = 2;
};

// The first section's tempo as the MIDI file holds it.
double SongBpm(const SongDescription& song);
// The tempo changes between sections.
bool SongTempoChanges(const SongDescription& song);
// The first note, on the first downbeat, in ms from the file's start (the lead silence).
double SongFirstDownbeatMs(const SongDescription& song);
// The end of the last note, in ms from the file's start; its release sounds on for up to
// kSongReleaseMs.
double SongLastNoteEndMs(const SongDescription& song);
constexpr double kSongReleaseMs = 1500;
// Where the tail's digital silence starts: kSongReleaseMs after the last note's end, the last
// 50 ms of the release faded out.
double SongTailSilenceStartMs(const SongDescription& song);

// A readable name of the song's parameters ("128.00bpm-A_minor-backbeat-..."), unique to them.
// A drum kit other than the standard one is named by its program ("-kit25").
std::string SongName(const SongDescription& song);

// The Standard MIDI File of the song.
std::vector<std::uint8_t> SongMidi(const SongDescription& song);

// Renders the song into `folder` (made if missing) unless a file rendered from the same
// parameters is there already, and returns its path. Safe to call from several processes at
// once. Raises std::runtime_error when fluidsynth, lame or ffmpeg fails.
std::filesystem::path RenderSong(const SongDescription& song, const std::filesystem::path& folder);

// RenderSong for each song, `jobs` at a time; the paths in the songs' order.
std::vector<std::filesystem::path> RenderSongs(const std::vector<SongDescription>& songs,
                                               const std::filesystem::path& folder, int jobs = 2);

// Where rendered songs are kept between runs: $TURNOVA_SONG_CORPUS, or a folder in the
// system's temporary directory.
std::filesystem::path SongCorpusFolder();

// `count` songs of about 30 to 45 s each, tempos spread over 72 to 178 BPM, the 24 keys in turn,
// WAV, MP3 and FLAC in turn, with and without drumless intros and breakdowns, swing, half-time
// drums and lead and tail silence. The same `count` always gives the same songs.
std::vector<SongDescription> GeneratedCorpus(int count);

}  // namespace turnova
