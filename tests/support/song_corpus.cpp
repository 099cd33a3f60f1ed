/*
 * Writes songs with known tempo, key, drums and silences, and renders them to audio files whose
 * true values a test can compute from the description. SongMidi lays out the bars as MIDI.
 * RenderSong passes that to fluidsynth, cuts and pads the result, encodes it and keeps it under a
 * name that serves as a cache key. The timing functions and SongMidi share SectionBpm and the tick
 * constants, so the stated times follow the notes as written. A song needs at least one section,
 * since its first and last are read unchecked.
 */
#include "tests/support/song_corpus.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/midi_file_writer.h"

namespace turnova {

namespace {

constexpr int kTicksPerQuarter = 480;
// Bars are always four quarters, 1920 ticks, matching the metre SongMidi writes.
constexpr int kTicksPerBar = 4 * kTicksPerQuarter;
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Songs with a higher rate are synthesised at this one and resampled afterwards.
constexpr int kHighestSynthRate = 96000;

constexpr int kChordChannel = 0;
constexpr int kPadChannel = 1;
constexpr int kBassChannel = 2;
constexpr int kArpeggioChannel = 3;
// Channels count from 0 here, so this is General MIDI's percussion channel 10, where the key
// number picks the drum.
constexpr int kDrumChannel = 9;

constexpr int kKick = 36;
constexpr int kSnare = 38;
constexpr int kClap = 39;
constexpr int kClosedHat = 42;
constexpr int kCrash = 49;

std::uint32_t MicrosPerQuarter(double bpm) {
  return static_cast<std::uint32_t>(std::lround(60e6 / bpm));
}

// Gives the tempo the MIDI file can really hold, after rounding to whole microseconds per quarter.
// 174 BPM becomes 344828 microseconds, or about 173.9998 BPM; computing times from 174 itself
// would drift from the rendered audio over a long song. A section without a tempo of its own takes
// the song's.
double SectionBpm(const SongDescription& song, const SongSection& section) {
  return 60e6 / MicrosPerQuarter(section.Bpm > 0 ? section.Bpm : song.Bpm);
}

// The time of `tick` in ms from the first note, through the sections' tempos.
double TickMs(const SongDescription& song, std::int64_t tick) {
  double ms = 0;
  for (const SongSection& section : song.Sections) {
    // Takes the part of `tick` that falls in this section and leaves the rest for the next. Two
    // bars at 120 BPM are 3840 ticks, and 3840 * 60000 / (120 * 480) = 4000 ms.
    std::int64_t ticks = std::min<std::int64_t>(tick, std::int64_t{section.Bars} * kTicksPerBar);
    ms += ticks * 60000.0 / (SectionBpm(song, section) * kTicksPerQuarter);
    tick -= ticks;
    if (tick == 0) return ms;
  }
  // Past the last section its tempo holds.
  return ms + tick * 60000.0 / (SectionBpm(song, song.Sections.back()) * kTicksPerQuarter);
}

std::int64_t SongTicks(const SongDescription& song) {
  std::int64_t bars = 0;
  for (const SongSection& section : song.Sections) bars += section.Bars;
  return bars * kTicksPerBar;
}

// Chord roots in semitones above the tonic, one chord a bar: I vi IV V in major, i VI iv V in
// (harmonic) minor, so each key's own leading tone is heard.
struct Chord {
  int Root;
  bool Minor;
};
constexpr Chord kMajorProgression[] = {{0, false}, {9, true}, {5, false}, {7, false}};
// Must stay as long as the major table, whose size WriteHarmony uses to wrap both.
constexpr Chord kMinorProgression[] = {{0, true}, {8, false}, {5, true}, {7, false}};

// The chord's pitches, each placed at or above `floor` within an octave.
std::vector<int> Voicing(int pitchClassRoot, bool minor, int floor) {
  std::vector<int> pitches;
  for (int interval : {0, minor ? 3 : 4, 7}) {
    int pitchClass = (pitchClassRoot + interval) % 12;
    // Adding 12 before the last remainder keeps the distance from going negative. For F major
    // (root 5) above 55, the pitch classes 5, 9 and 0 land on 65, 57 and 60.
    pitches.push_back(floor + (pitchClass - floor % 12 + 12) % 12);
  }
  // The root need not be lowest after placement, so sorting is what makes the arpeggio climb: F
  // major above 55 becomes 57, 60, 65.
  std::sort(pitches.begin(), pitches.end());
  return pitches;
}

void WriteDrums(MidiFileWriter& midi, const SongDescription& song, std::int64_t barTick,
                bool firstBarOfSection) {
  constexpr int q = kTicksPerQuarter;
  // How far the off-beat lies behind its beat: 0.5 gives 240 ticks for straight eighths, 2/3 gives
  // 320 for a triplet swing. WriteHarmony uses the same value, so bass and arpeggio swing with the
  // hats.
  auto offbeat = static_cast<std::int64_t>(std::lround(song.Offbeat * q));
  // The crash marks the start of a section with drums, including one that follows another such
  // section.
  if (firstBarOfSection) midi.Note(barTick, q, kDrumChannel, kCrash, 100);
  for (int beat = 0; beat < 4; ++beat) {
    std::int64_t tick = barTick + beat * q;
    int accent = beat == 0 ? 120 : 100;
    switch (song.Drums) {
      case DrumPattern::Backbeat:
        if (beat % 2 == 0) midi.Note(tick, q / 4, kDrumChannel, kKick, accent);
        if (beat % 2 == 1) midi.Note(tick, q / 4, kDrumChannel, kSnare, 105);
        midi.Note(tick, q / 8, kDrumChannel, kClosedHat, 80);
        midi.Note(tick + offbeat, q / 8, kDrumChannel, kClosedHat, 60);
        break;
      case DrumPattern::FourOnTheFloor:
        midi.Note(tick, q / 4, kDrumChannel, kKick, accent);
        if (beat % 2 == 1) midi.Note(tick, q / 4, kDrumChannel, kClap, 100);
        midi.Note(tick + offbeat, q / 8, kDrumChannel, kClosedHat, 75);
        break;
      // One kick and one snare a bar make the pulse feel half as fast while the written tempo
      // stays the same. The hats play on the beats alone, so the swing is heard only in the bass
      // and arpeggio.
      case DrumPattern::HalfTime:
        if (beat == 0) midi.Note(tick, q / 4, kDrumChannel, kKick, accent);
        if (beat == 2) midi.Note(tick, q / 4, kDrumChannel, kSnare, 110);
        midi.Note(tick, q / 8, kDrumChannel, kClosedHat, 70);
        break;
    }
  }
}

void WriteHarmony(MidiFileWriter& midi, const SongDescription& song, std::int64_t barTick,
                  int bar) {
  constexpr int q = kTicksPerQuarter;
  const Chord* progression = song.Key.Minor ? kMinorProgression : kMajorProgression;
  // `bar` counts through the whole song, so the progression runs on across section borders. In A
  // minor (tonic 9) bar 1 has root (9 + 8) % 12 = 5, F major.
  const Chord& chord = progression[bar % std::size(kMajorProgression)];
  int root = (song.Key.Tonic + chord.Root) % 12;
  // Piano on 1 and 3, a pad held through the bar.
  for (int half = 0; half < 2; ++half) {
    for (int pitch : Voicing(root, chord.Minor, 55))
      midi.Note(barTick + half * 2 * q, 2 * q - 20, kChordChannel, pitch, half == 0 ? 95 : 80);
  }
  for (int pitch : Voicing(root, chord.Minor, 60))
    midi.Note(barTick, kTicksPerBar - 10, kPadChannel, pitch, 50);
  // The bass on the beats, and on the off-beat before the next bar.
  int bass = 36 + root;
  auto offbeat = static_cast<std::int64_t>(std::lround(song.Offbeat * q));
  for (int beat = 0; beat < 4; ++beat)
    midi.Note(barTick + beat * q, q * 3 / 4, kBassChannel, bass, beat == 0 ? 110 : 90);
  // The last off-beat jumps an octave up and leads into the next bar.
  midi.Note(barTick + 3 * q + offbeat, q / 3, kBassChannel, bass + 12, 80);
  // An arpeggio on the eighths, swung as the song is.
  std::vector<int> arpeggio = Voicing(root, chord.Minor, 67);
  // The lowest note again an octave higher makes four notes for the four rising eighths.
  arpeggio.push_back(arpeggio.front() + 12);
  for (int eighth = 0; eighth < 8; ++eighth) {
    std::int64_t tick = barTick + (eighth / 2) * q + (eighth % 2 ? offbeat : 0);
    // Climbs through 0, 1, 2, 3 and comes back through 3, 2, 1, 0, so the top note sounds twice in
    // a row.
    int pitch = arpeggio[(eighth < 4 ? eighth : 7 - eighth) % arpeggio.size()];
    midi.Note(tick, q / 3, kArpeggioChannel, pitch, eighth % 2 ? 55 : 70);
  }
}

// Discards the program's output, so a failure shows up as the command line in the exception. It
// needs a shell, and waits until the command has ended.
void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

// The quotes keep a folder name with spaces together as one shell argument.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Tested after the write, which also catches a file that could not be opened, because writing to
  // an unopened stream leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back((value >> (8 * i)) & 0xff);
}

// The synth's stereo frames in the song's channels.
std::vector<std::uint8_t> InChannels(const std::vector<std::uint8_t>& raw, int channels) {
  // The input is stereo with 4 bytes a frame, two for each side, low byte first.
  if (channels == 2) return raw;
  std::vector<std::uint8_t> out;
  out.reserve(raw.size() / 4 * 2 * channels);
  for (std::size_t frame = 0; frame + 4 <= raw.size(); frame += 4) {
    if (channels == 1) {
      // The cast restores the sign after the bytes are joined. Both sides are held as int so that
      // their sum cannot overflow 16 bits before it is halved.
      int left = static_cast<std::int16_t>(raw[frame] | raw[frame + 1] << 8);
      int right = static_cast<std::int16_t>(raw[frame + 2] | raw[frame + 3] << 8);
      auto mono = static_cast<std::int16_t>((left + right) / 2);
      out.push_back(static_cast<std::uint8_t>(mono & 0xff));
      out.push_back(static_cast<std::uint8_t>((mono >> 8) & 0xff));
      continue;
    }
    // Further channels repeat the pair: even ones get the left sample, odd ones the right, so four
    // channels carry left, right, left, right.
    for (int channel = 0; channel < channels; ++channel)
      out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(frame + 2 * (channel % 2)),
                 raw.begin() + static_cast<std::ptrdiff_t>(frame + 2 * (channel % 2) + 2));
  }
  return out;
}

// A 16-bit WAV file of the raw frames fluidsynth wrote at `rate`, in the song's channels, with
// its silences added.
void WriteWave(const std::filesystem::path& path, const std::vector<std::uint8_t>& stereo,
               const SongDescription& song, int rate) {
  const std::vector<std::uint8_t> raw = InChannels(stereo, song.Channels);
  const auto frameBytes = static_cast<std::uint32_t>(2 * song.Channels);
  auto silence = [&](int ms) {
    // Rounds to whole frames before turning them into bytes, since a part of a frame would shift
    // the channels against each other. At 44100 Hz, 1733 ms is 76425.3, so 76425 frames, and
    // 305700 bytes in stereo.
    return static_cast<std::size_t>(std::llround(ms * rate / 1000.0)) * frameBytes;
  };
  std::size_t dataBytes = silence(song.LeadSilenceMs) + raw.size() + silence(song.TailSilenceMs);
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, which leaves 36
  // plus the samples.
  PutLittleEndian(out, static_cast<std::uint32_t>(36 + dataBytes), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittleEndian(out, 16, 4);
  PutLittleEndian(out, 1, 2);  // integer PCM
  PutLittleEndian(out, static_cast<std::uint32_t>(song.Channels), 2);
  // The header states the rate the samples were rendered at, which can be below the song's;
  // RenderSong resamples the finished file, silences included.
  PutLittleEndian(out, static_cast<std::uint32_t>(rate), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(rate) * frameBytes, 4);
  PutLittleEndian(out, frameBytes, 2);
  PutLittleEndian(out, 16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutLittleEndian(out, static_cast<std::uint32_t>(dataBytes), 4);
  out.resize(out.size() + silence(song.LeadSilenceMs), 0);
  out.insert(out.end(), raw.begin(), raw.end());
  out.resize(out.size() + silence(song.TailSilenceMs), 0);
  WriteFile(path, out);
}

// The synth renders on while voices ring; the song ends kSongReleaseMs after its last note,
// faded out over the last 50 ms.
std::vector<std::uint8_t> CutAfterRelease(std::vector<std::uint8_t> raw,
                                          const SongDescription& song, int rate) {
  // Measured from the first note, because the lead silence is added later, in WriteWave.
  double endMs = SongTailSilenceStartMs(song) - song.LeadSilenceMs;
  auto frames = static_cast<std::size_t>(std::llround(endMs * rate / 1000.0));
  auto fadeFrames = static_cast<std::size_t>(rate / 20);
  // Cuts what the synth rendered too long and fills up with zeros what came out short, so the
  // music's length depends on the description alone.
  raw.resize(frames * 4, 0);
  for (std::size_t i = 0; i < fadeFrames; ++i) {
    // `i` counts back from the end: the last frame gets gain 0, and the gain rises to just under 1
    // where the fade begins. At 44100 Hz that is 2205 frames. The song must have at least that
    // many, or the index would run below zero.
    double gain = static_cast<double>(i) / fadeFrames;
    // Covers the four bytes of one frame, left then right, both with the same gain.
    for (std::size_t byte = (frames - 1 - i) * 4; byte < (frames - i) * 4; byte += 2) {
      auto sample = static_cast<std::int16_t>(raw[byte] | raw[byte + 1] << 8);
      auto faded = static_cast<std::int16_t>(std::lround(sample * gain));
      raw[byte] = static_cast<std::uint8_t>(faded & 0xff);
      raw[byte + 1] = static_cast<std::uint8_t>((faded >> 8) & 0xff);
    }
  }
  return raw;
}

// A file that cannot be opened reads as no bytes. RenderSong calls this after Run has seen the
// synth succeed.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* Extension(SongFormat format) {
  switch (format) {
    case SongFormat::Wav:
      return ".wav";
    case SongFormat::Mp3:
      return ".mp3";
    case SongFormat::Flac:
      return ".flac";
  }
  return "";
}

const char* PatternName(DrumPattern pattern) {
  switch (pattern) {
    case DrumPattern::Backbeat:
      return "backbeat";
    case DrumPattern::FourOnTheFloor:
      return "four";
    case DrumPattern::HalfTime:
      return "halftime";
  }
  return "";
}

// Raised whenever rendering changes while the MIDI bytes stay the same.
constexpr std::uint8_t kRenderVersion = 1;

// FNV-1a of the MIDI bytes and the render's version: songs written or rendered differently are
// rendered afresh.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return (hash ^ kRenderVersion) * 0x100000001b3ull;
}

}  // namespace

double SongBpm(const SongDescription& song) { return SectionBpm(song, song.Sections.front()); }

// Compares tempos after rounding, so 120 and 120.00001 BPM, both 500000 microseconds a quarter,
// count as no change.
bool SongTempoChanges(const SongDescription& song) {
  return std::any_of(song.Sections.begin(), song.Sections.end(),
                     [&](const SongSection& s) { return SectionBpm(song, s) != SongBpm(song); });
}

// The first bar starts at tick 0 of the MIDI file, so the lead silence alone sits before it.
double SongFirstDownbeatMs(const SongDescription& song) { return song.LeadSilenceMs; }

double SongLastNoteEndMs(const SongDescription& song) {
  // The pad chord of the last bar is let go 10 ticks before the bar line, and the release is
  // counted from there.
  return song.LeadSilenceMs + TickMs(song, SongTicks(song) - 10);
}

double SongTailSilenceStartMs(const SongDescription& song) {
  return SongLastNoteEndMs(song) + kSongReleaseMs;
}

std::string SongName(const SongDescription& song) {
  char name[200];
  std::snprintf(name, sizeof name, "%.2fbpm-%s-%s-off%.3f-lead%d-tail%d-%dHz-%dch", SongBpm(song),
                KeyName(song.Key).c_str(), PatternName(song.Drums), song.Offbeat,
                song.LeadSilenceMs, song.TailSilenceMs, song.Rate, song.Channels);
  std::string text = name;
  if (song.DrumKit != 0) text += "-kit" + std::to_string(song.DrumKit);
  for (const SongSection& section : song.Sections) {
    std::snprintf(name, sizeof name, "-%d%s", section.Bars, section.Drums ? "d" : "n");
    text += name;
    if (section.Bpm > 0) {
      std::snprintf(name, sizeof name, "@%.2f", section.Bpm);
      text += name;
    }
  }
  // No space is left in the file name, whatever text the key's name brings.
  std::replace(text.begin(), text.end(), ' ', '_');
  return text + Extension(song.Format);
}

std::vector<std::uint8_t> SongMidi(const SongDescription& song) {
  MidiFileWriter midi(kTicksPerQuarter);
  midi.TimeSignature(0, 4);
  std::int64_t tick = 0;
  for (const SongSection& section : song.Sections) {
    // Passes the rounded tempo, which the writer rounds back to the same whole number of
    // microseconds.
    midi.Tempo(tick, SectionBpm(song, section));
    tick += std::int64_t{section.Bars} * kTicksPerBar;
  }
  // Without this the programs and notes would join the tempo track, as they go to the newest one.
  // All parts share the one new track and differ by channel.
  midi.NewTrack();
  midi.Program(0, kChordChannel, 0);      // acoustic grand piano
  midi.Program(0, kPadChannel, 89);       // warm pad
  midi.Program(0, kBassChannel, 33);      // fingered electric bass
  midi.Program(0, kArpeggioChannel, 11);  // vibraphone
  if (song.DrumKit != 0) midi.Program(0, kDrumChannel, song.DrumKit);
  int bar = 0;
  tick = 0;
  for (const SongSection& section : song.Sections) {
    // `bar` and `tick` run on through the song while `i` restarts, which is how WriteDrums learns
    // that a section begins.
    for (int i = 0; i < section.Bars; ++i, ++bar, tick += kTicksPerBar) {
      WriteHarmony(midi, song, tick, bar);
      if (section.Drums) WriteDrums(midi, song, tick, i == 0);
    }
  }
  // The player runs on while the last notes release.
  double lastBpm = SectionBpm(song, song.Sections.back());
  // Turns the release time into ticks at the last section's tempo: 1000 ms at 120 BPM would be 960
  // ticks.
  midi.EndAt(tick + std::llround(kSongReleaseMs / 60000.0 * lastBpm * kTicksPerQuarter));
  return midi.Bytes();
}

std::filesystem::path RenderSong(const SongDescription& song, const std::filesystem::path& folder) {
  std::vector<std::uint8_t> bytes = SongMidi(song);
  std::string name = SongName(song);
  char fingerprint[32];
  std::snprintf(fingerprint, sizeof fingerprint, "%016llx-",
                static_cast<unsigned long long>(Fingerprint(bytes)));
  // The fingerprint stands for the notes and the render's version, the name for the rest of the
  // description, so a file found here is returned without rendering.
  std::filesystem::path target = folder / (fingerprint + name);
  if (std::filesystem::exists(target)) return target;
  std::filesystem::create_directories(folder);
  // Each process renders under names of its own and renames the result into place whole.
  std::string scratch = (folder / (fingerprint + std::to_string(::getpid()))).string();
  std::filesystem::path midiPath = scratch + ".mid", rawPath = scratch + ".raw",
                        wavePath = scratch + ".wav", encodedPath = scratch + Extension(song.Format);
  WriteFile(midiPath, bytes);
  // Without a shell or MIDI input, one core, raw 16-bit little-endian output: the same bytes
  // for the same file on every run.
  const int renderRate = std::min(song.Rate, kHighestSynthRate);
  Run("fluidsynth -ni -q -o synth.cpu-cores=1 -g 0.5 -r " + std::to_string(renderRate) +
      " -T raw -O s16 -E little -F " + Quoted(rawPath) + " " + kSoundFont + " " + Quoted(midiPath));
  // The cut comes before WriteWave adds the tail silence, so the fade falls on the music and the
  // silence after it stays pure zeros.
  WriteWave(wavePath, CutAfterRelease(ReadFile(rawPath), song, renderRate), song, renderRate);
  std::filesystem::remove(midiPath);
  std::filesystem::remove(rawPath);
  if (renderRate != song.Rate) {
    std::filesystem::path resampled = scratch + "-resampled.wav";
    Run("sox " + Quoted(wavePath) + " -r " + std::to_string(song.Rate) + " " + Quoted(resampled));
    // Puts the resampled file in the original's place, so the encoders below read one path either
    // way.
    std::filesystem::rename(resampled, wavePath);
  }
  if (song.Format == SongFormat::Mp3)
    Run("lame --quiet -b 192 " + Quoted(wavePath) + " " + Quoted(encodedPath));
  if (song.Format == SongFormat::Flac)
    Run("ffmpeg -nostdin -loglevel error -y -i " + Quoted(wavePath) + " -c:a flac " +
        Quoted(encodedPath));
  // For WAV both names are the same file, and removing it would delete the result.
  if (encodedPath != wavePath) std::filesystem::remove(wavePath);
  // The target appears with this last step, inside the same folder, so an exception earlier leaves
  // no half-written song for a later call to find.
  std::filesystem::rename(encodedPath, target);
  return target;
}

// Spreads the songs over `jobs` threads, the calling one included: 4 jobs start 3 more, and 1 or
// less renders everything here. The paths come back in the order of the songs, whichever finished
// first.
std::vector<std::filesystem::path> RenderSongs(const std::vector<SongDescription>& songs,
                                               const std::filesystem::path& folder, int jobs) {
  std::vector<std::filesystem::path> paths(songs.size());
  std::atomic<std::size_t> next = 0;
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto work = [&] {
    // The atomic counter hands out each index once, and a thread writes to its own element of a
    // vector that is already full size, so the paths need no lock.
    for (std::size_t i = next++; i < songs.size(); i = next++) {
      try {
        paths[i] = RenderSong(songs[i], folder);
      } catch (...) {
        // An exception leaving a thread would end the process, so the first is kept for the
        // caller. The other songs are still rendered and stay in the folder for the next run.
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 1; i < jobs; ++i) threads.emplace_back(work);
  work();
  // All threads must be joined before the rethrow: they use this function's locals, and destroying
  // a running thread object ends the process.
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  return paths;
}

std::filesystem::path SongCorpusFolder() {
  // A variable set to nothing counts as unset.
  if (const char* folder = std::getenv("TURNOVA_SONG_CORPUS"); folder && *folder) return folder;
  return std::filesystem::temp_directory_path() /
         ("turnova-song-corpus-" + std::to_string(::getuid()));
}

// Everything follows from the index, so the same count gives the same songs, and a larger count
// keeps the earlier ones and adds to them.
std::vector<SongDescription> GeneratedCorpus(int count) {
  std::vector<SongDescription> songs;
  constexpr int kLeads[] = {0, 250, 1733, 3000, 40, 950};
  // Six leads against five tails: a pair comes back after 30 songs.
  constexpr int kTails[] = {0, 2000, 500, 4100, 1200};
  for (int i = 0; i < count; ++i) {
    SongDescription song;
    // Spread over 72..178 in a stride that mixes slow and fast, with hundredths of a BPM.
    double place = std::fmod(i * 0.618034, 1.0);
    // Song 0 gets 72 BPM, song 1 gets 72 + 0.618034 * 106 = 137.51, song 2 gets 97.02.
    song.Bpm = std::round((72 + place * 106) * 100) / 100;
    // Seven keys apart each time: all 24 within 24 songs.
    song.Key = {(i * 7) % 12, (i / 12 + i) % 2 == 1};
    song.Format = static_cast<SongFormat>(i % 3);
    // Changes every three songs while the format changes with every song, so nine songs in a row
    // cover all nine pairs.
    song.Drums = static_cast<DrumPattern>((i / 3) % 3);
    song.Offbeat = i % 4 == 1 ? 2.0 / 3 : (i % 4 == 3 ? 0.6 : 0.5);
    song.LeadSilenceMs = kLeads[i % std::size(kLeads)];
    song.TailSilenceMs = kTails[i % std::size(kTails)];
    // About 38 s of music in whole bars: an intro and a breakdown without drums on most songs.
    double barSeconds = 240 / song.Bpm;
    // At 72 BPM a bar lasts 3.33 s, so 38 s is rounded to 11 bars.
    int bars = std::max(8, static_cast<int>(std::lround(38 / barSeconds)));
    int intro = i % 5 == 4 ? 0 : std::max(1, bars / 6);
    int breakdown = i % 7 == 6 ? 0 : std::max(1, bars / 6);
    // With 11 bars, intro and breakdown take 1 each and this half gets 9 / 2 = 4.
    int main = (bars - intro - breakdown) / 2;
    song.Sections.clear();
    if (intro > 0) song.Sections.push_back({intro, false});
    song.Sections.push_back({main, true});
    if (breakdown > 0) song.Sections.push_back({breakdown, false});
    // The last section takes what is left, 5 of the 11 bars, so the sum stays exact when the
    // halves are uneven.
    song.Sections.push_back({bars - intro - breakdown - main, true});
    songs.push_back(song);
  }
  return songs;
}

}  // namespace turnova
