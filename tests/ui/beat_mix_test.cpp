// Mixing in time on the real window in virtual time: "Sincronizar", "Tocar na batida" and the
// Auto Mix options, measured on what each deck's device was heard playing.

#include <gtest/gtest.h>

#include "tests/ui/beat_mix_fixture.h"

namespace turnova {
namespace {

// Drives the window's handlers and menu items, lets the shared scheduler run, and then checks the
// samples recorded for each deck along with the channels' own frequency, position and gain. The
// helpers write a track and enter what is known of it in `analyses`, which the window consults.
// Cases in a loop build a new window with startWith, and that new window needs UseAnalyses again
// before any track is loaded. Virtual time is not reset by this, so measurements are taken
// relative to a recording or to another deck.
class BeatMix : public BeatMixTest {
 protected:
  // The sound of the console, started again by startWith or not.
  VirtualSoundBackend& heard() { return outputs ? *outputs : sound; }
  // Recordings are told apart by order alone: the tests start deck A before deck B, so A's is the
  // first.
  const VirtualSoundBackend::Recording& heardA() { return heard().Recordings().at(0); }
  const VirtualSoundBackend::Recording& heardB() { return heard().Recordings().at(1); }

  // A 44100 Hz stereo sine of `amplitude` with silence before and after it.
  std::string quietEnds(const std::string& name, std::uint32_t ms, std::uint32_t silentStartMs,
                        std::uint32_t silentEndMs, double amplitude = 0.5) {
    std::vector<std::int16_t> samples = test::SineFrames(440, 44100, ms * 441 / 10, 2, amplitude);
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame) {
      // At 44.1 frames per ms, a 26000 ms track with 2000 ms and 4000 ms of silence sounds from
      // frame 88200 up to, but not including, frame 970200.
      if (frame < silentStartMs * 44.1 || frame >= (ms - silentEndMs) * 44.1) {
        samples[2 * frame] = samples[2 * frame + 1] = 0;
      }
    }
    const std::string path = dir.File(name);
    WriteWaveFile(path, PcmFormat(44100, 2, 16), samples.data(), samples.size() * 2);
    // Only the audible bounds are filled in; tempo and loudness keep their defaults, so tests
    // using these tracks depend on silence alone.
    TrackAnalysis analysis;
    analysis.StartMs = silentStartMs;
    analysis.EndMs = ms - silentEndMs;
    analyses.Set(path, analysis);
    return path;
  }

  // The longest run (ms) of 10 ms spans in which no recording sounds, between the first and the
  // last that sound.
  std::uint64_t longestSilence() {
    // Keyed by span number, so the walk below goes through time in order although the recordings
    // are read one after another and may overlap.
    std::map<std::uint64_t, bool> sounding;
    for (const VirtualSoundBackend::Recording& recording : heard().Recordings()) {
      const auto* samples = reinterpret_cast<const std::int16_t*>(recording.bytes.data());
      for (std::size_t frame = 0; frame < recording.bytes.size() / 4; ++frame) {
        // frame * 10 / 441 turns frames into whole ms: frame 44100 of a recording started at 0 is
        // at 1000 ms, which is span 100.
        const std::uint64_t span = (recording.startMs + frame * 10 / 441) / 10;
        // Looking a span up enters it as silent, so a span with nothing loud in it still has an
        // entry to be counted.
        bool& loud = sounding[span];
        // One loud sample in either deck's recording is enough. A 440 Hz tone goes through more
        // than four cycles in 10 ms, so its zero crossings cannot make a span look silent.
        loud = loud || std::abs(static_cast<int>(samples[2 * frame])) > 100;
      }
    }
    std::uint64_t longest = 0;
    std::uint64_t run = 0;
    bool started = false;
    for (const auto& [span, loud] : sounding) {
      if (loud) {
        // A run counts only once sound follows it, which leaves out silence at the end; `started`
        // leaves out silence at the beginning.
        if (started) longest = std::max(longest, run);
        started = true;
        run = 0;
      } else {
        run += 10;
      }
    }
    return longest;
  }

  // RMS level (dB of full scale) of one recording between two moments of virtual time.
  static double levelDb(const VirtualSoundBackend::Recording& recording, double fromMs,
                        double untilMs) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(recording.bytes.data());
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t frame = 0; frame < recording.bytes.size() / 4; ++frame) {
      const double at = static_cast<double>(recording.startMs) + static_cast<double>(frame) / 44.1;
      if (at < fromMs || at > untilMs) continue;
      sum += std::pow(samples[2 * frame] / 32768.0, 2);
      ++count;
    }
    // Ten times the logarithm of the mean square equals the RMS level in dB: a half-scale sine has
    // a mean square of 0.125, about -9 dB. The count of at least 1 avoids dividing by zero; a
    // stretch without sound gives minus infinity.
    return 10 * std::log10(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
  }

  // Plays deck A with deck B loaded until deck A has ended its track; where deck A stood when
  // deck B started.
  std::int32_t mixAIntoB() {
    load('A');
    play('A');
    // Stays -1 if deck B never starts, which no real position can be mistaken for.
    std::int32_t handOver = -1;
    const bool ended = runUntil(
        [&] {
          // Taken once, at the first 10 ms step that finds deck B playing, so the position may be
          // a step late; callers allow for that.
          if (handOver < 0 && playing('B')) handOver = form->ChannelA->Position();
          return handOver >= 0 && !playing('A');
        },
        120000);
    // Not an ASSERT, because those can only be used in functions returning void.
    EXPECT_TRUE(ended);
    return handOver;
  }
};

TEST_F(BeatMix, SyncAndAPlayOnTheBeatBringTheDecksBeatsWithinFiveMs) {
  // With key lock on only the tempo follows; the beats fall together all the same.
  for (const bool keyLock : {false, true}) {
    SCOPED_TRACE(keyLock);
    startWith(TypicalSoundCard());
    // startWith gives the new window the fixture's `analysis`, so the table filled by clicks() has
    // to be set again.
    form->UseAnalyses(&analyses);
    addAndLoad('A', clicks("a.wav", 124, 30000));
    addAndLoad('B', clicks("b.wav", 120, 30000, 250));
    check(form->ManterTomB, keyLock);
    play('A');
    // A beat of 124 BPM lasts 483.9 ms, so 3330 ms is 6.88 beats in: deck B is started off the
    // beat and has to be brought onto it.
    scheduler.advance(3330);
    form->SincronizarBClick(form);
    check(form->TocarNaBatidaB, true);
    play('B');
    scheduler.advance(6000);

    // 44100 * 124 / 120 = 45570.
    EXPECT_EQ(form->ChannelB->Frequency(), 45570u);
    EXPECT_EQ(form->ChannelB->KeyLock(), keyLock);
    const std::vector<double> beatsB = onsets(heardB());
    // Without this, an empty recording would pass the loop below unchecked.
    ASSERT_GE(beatsB.size(), 10u);
    for (const double distance : distances(beatsB, onsets(heardA()), 0, 1e9)) {
      EXPECT_LE(distance, 5.0);
    }
  }
}

TEST_F(BeatMix, SyncOfTwoPlayingDecksNudgesTheBeatsIntoPhaseWithoutAJump) {
  addAndLoad('A', clicks("a.wav", 124, 40000));
  addAndLoad('B', clicks("b.wav", 120, 40000, 170));
  play('A');
  scheduler.advance(1130);
  play('B');
  scheduler.advance(2000);
  const double syncedAt = static_cast<double>(scheduler.elapsedMs());
  form->SincronizarBClick(form);
  scheduler.advance(14000);

  const std::vector<double> beatsA = onsets(heardA());
  const std::vector<double> beatsB = onsets(heardB());
  const double end = static_cast<double>(scheduler.elapsedMs());
  // Only the last 4000 ms, about eight beats, are held to the limit, since the nudge needs time to
  // close the gap.
  const std::vector<double> late = distances(beatsB, beatsA, end - 4000, end);
  ASSERT_GE(late.size(), 6u);
  for (const double distance : late) EXPECT_LE(distance, 5.0);
  // The nudge changes the beat by a few percent at most: no beat jumps.
  const double period = 500.0 * 44100 / 45570;
  for (std::size_t i = 1; i < beatsB.size(); ++i) {
    // A gap that began before the sync still holds some of deck B's old 500 ms beat.
    if (beatsB[i - 1] < syncedAt) continue;
    EXPECT_NEAR(beatsB[i] - beatsB[i - 1], period, period * 0.04) << beatsB[i];
  }
}

TEST_F(BeatMix, SyncTakesTheOtherDecksTempoItsHalfOrItsDouble) {
  struct Case {
    double playing;
    double synced;
    std::uint32_t frequency;
  };
  // The tempo nearest to deck B's own is taken: against 174, a track of 88 follows the half, 87,
  // giving 44100 * 87 / 88 = 43599; against 87, one of 180 follows the double, 174, giving 42630.
  for (const Case& c :
       {Case{174, 87, 44100}, Case{174, 88, 43599}, Case{120, 124, 42677}, Case{87, 180, 42630}}) {
    SCOPED_TRACE(c.synced);
    startWith(TypicalSoundCard());
    form->UseAnalyses(&analyses);
    addAndLoad('A', clicks("a" + std::to_string(c.synced) + ".wav", c.playing, 8000));
    addAndLoad('B', clicks("b" + std::to_string(c.synced) + ".wav", c.synced, 8000));
    play('A');
    form->SincronizarBClick(form);
    EXPECT_EQ(deckB().frequency->Position(), static_cast<int>(c.frequency));
    play('B');
    EXPECT_EQ(form->ChannelB->Frequency(), c.frequency);
  }
}

TEST_F(BeatMix, ASliderMoveAfterSyncOnAStoppedDeckHasTheLastWord) {
  addAndLoad('A', clicks("a.wav", 124, 8000));
  addAndLoad('B', clicks("b.wav", 120, 8000));
  play('A');
  form->SincronizarBClick(form);
  // The sync left 45570 waiting for the stopped deck; 44100 on play shows that the later move
  // replaced it.
  deckB().frequency->SetPosition(44100);
  form->TrackBar4Change(form);
  play('B');
  EXPECT_EQ(form->ChannelB->Frequency(), 44100u);
}

TEST_F(BeatMix, AutoMixOnTheBeatKeepsTheIncomingBeatsOnTheOutgoingOnesThroughTheFade) {
  add('A', clicks("a.wav", 124, 30000));
  addAndLoad('B', clicks("b.wav", 120, 40000, 300));
  check(form->MixarNaBatida, true);
  mixAIntoB();

  const std::vector<double> beatsA = onsets(heardA());
  const std::vector<double> beatsB = onsets(heardB());
  ASSERT_FALSE(beatsB.empty());
  const double from = beatsB.front();
  // Deck A's last click above the threshold of onsets, so the stretch compared ends where the fade
  // has taken A below a quarter of the click's level.
  const double until = beatsA.back();
  const std::vector<double> fade = distances(beatsB, beatsA, from, until);
  ASSERT_GE(fade.size(), 8u);
  EXPECT_LE(median(fade), 10.0);
  EXPECT_LE(*std::max_element(fade.begin(), fade.end()), 25.0);
  // At its own 120 BPM, deck B's period would be 1.033 times deck A's, well outside this
  // tolerance.
  EXPECT_NEAR(beatPeriod(beatsB, from, until) / beatPeriod(beatsA, from, until), 1.0, 0.005);
  // Deck B's first downbeat falls on the downbeat of deck A that leaves the mix time in whole
  // bars (three of 124 BPM) before its end: the twelfth bar's.
  const double bar = 4 * 60000.0 / 124;
  // Bar 12 begins at 23226 ms, and three bars more end at 29032, inside the 30000 ms track; from
  // bar 13 they would end at 30968, past it.
  EXPECT_NEAR(from - beatsA.front(), 12 * bar, 2.0);
}

TEST_F(BeatMix, TheOutgoingDeckFadesOverTheMixTimeRoundedToWholeBars) {
  struct Case {
    std::int32_t mixTime;
    int bars;  // of 124 BPM, 1935 ms each
  };
  // In bars of 1935 ms, 5000 is 2.58 and rounds to 3, 3000 is 1.55 and rounds to 2, and 900 is
  // 0.47, which is raised to one whole bar.
  for (const Case& c : {Case{5000, 3}, Case{3000, 2}, Case{900, 1}}) {
    SCOPED_TRACE(c.mixTime);
    startWith(TypicalSoundCard());
    form->UseAnalyses(&analyses);
    while (form->MixTime() > c.mixTime) form->SpinButton1DownClick(form);
    // Here both decks fade as Auto Mix's hand-over goes on: the outgoing one is stopped when
    // its fade has run its course.
    form->TrackBar18->setValue(9500);
    add('A', clicks("a.wav", 124, 30000));
    addAndLoad('B', clicks("b" + std::to_string(c.mixTime) + ".wav", 120, 40000, 300));
    check(form->MixarNaBatida, true);
    load('A');
    play('A');
    ASSERT_TRUE(runUntil([&] { return playing('B'); }, 40000));
    ASSERT_TRUE(runUntil([&] { return !playing('A'); }, 40000));
    const std::uint64_t stoppedAt = scheduler.elapsedMs();
    // The lower threshold finds deck B's first click while B itself is still faint from fading in.
    const std::vector<double> beatsB = onsets(heardB(), 300);
    ASSERT_FALSE(beatsB.empty());
    const double bar = 4 * 60000.0 / 124;
    EXPECT_NEAR(static_cast<double>(stoppedAt) - beatsB.front(), c.bars * bar, 150);
  }
}

TEST_F(BeatMix, AfterTheFadeTheIncomingDeckGoesBackToItsOwnTempoOverEightBarsOrStays) {
  for (const int bars : {8, 0}) {
    SCOPED_TRACE(bars);
    startWith(TypicalSoundCard());
    form->UseAnalyses(&analyses);
    platform.setSetting("automix/tempo_return_bars", std::to_string(bars));
    add('A', clicks("a.wav", 124, 30000));
    addAndLoad('B', clicks("b" + std::to_string(bars) + ".wav", 120, 60000, 300));
    check(form->MixarNaBatida, true);
    mixAIntoB();

    // Frame of deck B's file and its frequency, tick by tick.
    std::vector<std::pair<double, std::uint32_t>> course;
    // 500 ticks of 50 ms make 25 seconds, enough for eight bars of 120 BPM, about 16 seconds, and
    // some time after them.
    for (int i = 0; i < 500; ++i) {
      course.emplace_back(form->ChannelB->MediaFrame(), form->ChannelB->Frequency());
      scheduler.advance(50);
    }
    // Measured in frames of deck B's file, four beats of 22050 each, so the bounds hold whatever
    // speed the deck plays at.
    const double bar = 4 * 22050;
    // Its first downbeat at 300 ms, then the three bars of the fade.
    const double returnStart = 300 * 44.1 + 3 * bar;
    for (const auto& [frame, frequency] : course) {
      // The margin of 2500 frames is more than one tick plays, 2278 frames at 45570 Hz, so the
      // edges of the return are not judged.
      if (bars == 0 || frame < returnStart - 2500) {
        EXPECT_EQ(frequency, 45570u) << frame;
      } else if (frame > returnStart + 8 * bar + 2500) {
        EXPECT_EQ(frequency, 44100u) << frame;
      } else if (std::abs(frame - (returnStart + 4 * bar)) < 1000) {
        EXPECT_NEAR(frequency, (45570 + 44100) / 2, 30) << frame;
      }
    }
    // Smoothly: never more than a few hertz per tick.
    for (std::size_t i = 1; i < course.size(); ++i) {
      // The return spreads 1470 Hz over 705600 frames, about 5 Hz per tick. The casts keep a
      // falling frequency from wrapping around in unsigned subtraction.
      EXPECT_LE(
          std::abs(static_cast<int>(course[i].second) - static_cast<int>(course[i - 1].second)),
          12);
    }
  }
}

TEST_F(BeatMix, IgualarVolumesBringsTracksTwelveDbApartToOneLoudness) {
  for (const bool level : {true, false}) {
    SCOPED_TRACE(level);
    startWith(TypicalSoundCard());
    form->UseAnalyses(&analyses);
    const std::string loud = tone("loud.wav", 12000, 440, 0.5);
    const std::string quiet = tone("quiet.wav", 12000, 440, 0.125);
    TrackAnalysis loudness;
    loudness.Lufs = -9;
    loudness.PeakDbtp = -6;
    analyses.Set(loud, loudness);
    // Set stores a copy, so changing the same object leaves the loud track's entry as it was.
    loudness.Lufs = -21;
    loudness.PeakDbtp = -18;
    analyses.Set(quiet, loudness);
    check(form->IgualarVolumes, level);
    add('A', loud);
    addAndLoad('B', quiet);
    mixAIntoB();
    scheduler.advance(3000);
    const double start = static_cast<double>(heardA().startMs);
    // Deck A is measured before the hand-over, 5000 ms ahead of its 12000 ms end; deck B is
    // measured after that end, when no fade alters either level.
    const double a = levelDb(heardA(), start + 1000, start + 6000);
    const double b = levelDb(heardB(), start + 13000, start + 15000);
    if (level) {
      EXPECT_NEAR(a, b, 1.5);
      // 7 dB brings -21 to -14, so the loud deck at -9 has to come down by about 5 to meet it.
      EXPECT_NEAR(form->ChannelB->GainDb(), 7, 1e-9);
    } else {
      EXPECT_NEAR(a - b, 12, 0.5);
    }
  }
}

TEST_F(BeatMix, PularSilenciosCountsToTheLastAudibleMomentAndStartsAtTheFirst) {
  struct Case {
    bool skip;
    std::int32_t handOver;  // deck A's position when deck B starts
  };
  // With a mix time of 5000 ms, deck B starts at 22000 - 5000 when the last audible moment counts,
  // and at 26000 - 5000 when the file's end does.
  for (const Case& c : {Case{true, 17000}, Case{false, 21000}}) {
    SCOPED_TRACE(c.skip);
    startWith(TypicalSoundCard());
    form->UseAnalyses(&analyses);
    check(form->PularSilencios, c.skip);
    add('A', quietEnds("a.wav", 26000, 2000, 4000));
    addAndLoad('B', quietEnds("b.wav", 26000, 2000, 4000));
    const std::int32_t handOver = mixAIntoB();
    EXPECT_GE(handOver, c.handOver);
    EXPECT_LT(handOver, c.handOver + 100);
    scheduler.advance(2000);
    if (c.skip) {
      EXPECT_LE(longestSilence(), 500u);
      // Deck B began at its first audible moment.
      EXPECT_GE(heardB().bytes.size(), 4u);
      // The left sample 10 ms in; had deck B begun at the start of its file, this would still be
      // in the 2000 ms of silence and be zero.
      EXPECT_NE(reinterpret_cast<const std::int16_t*>(heardB().bytes.data())[2 * 441], 0);
    } else {
      // Deck A falls silent at 22000 ms while deck B, started at 21000, sounds only from 23000: a
      // hole of about a second.
      EXPECT_GT(longestSilence(), 500u);
    }
  }
}

TEST_F(BeatMix, TracksThatCannotBeMatchedOrOptionsOffHandOverAsBefore) {
  struct Case {
    bool beats;
    double incomingBpm;
  };
  // 100 BPM is too far from 124, its half and its double; the second pair could match but the
  // option is off; the third has no tempo.
  for (const Case& c : {Case{true, 100}, Case{false, 120}, Case{true, 0}}) {
    SCOPED_TRACE(c.incomingBpm);
    startWith(TypicalSoundCard());
    form->UseAnalyses(&analyses);
    check(form->MixarNaBatida, c.beats);
    add('A', clicks("a.wav", 124, 30000));
    // At least 1 BPM, since a tempo of zero would make clicks() divide by zero; the entry it
    // writes is then replaced by one without a tempo.
    const std::string b = clicks("b" + std::to_string(c.incomingBpm) + ".wav",
                                 std::max(c.incomingBpm, 1.0), 30000, 300);
    if (c.incomingBpm == 0) {
      TrackAnalysis noTempo;
      analyses.Set(b, noTempo);
    }
    addAndLoad('B', b);
    const std::int32_t handOver = mixAIntoB();
    // The plain mix time before the end, 30000 - 5000; a hand-over on the beat would have come at
    // about 23226.
    EXPECT_GE(handOver, 25000);
    EXPECT_LT(handOver, 25100);
    EXPECT_EQ(form->ChannelB->Frequency(), 44100u);
  }
}

TEST_F(BeatMix, TheOptionsAreOffAtFirstAndRememberedInTheSettings) {
  for (MenuItem* item : {form->MixarNaBatida, form->IgualarVolumes, form->PularSilencios}) {
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(item->isCheckable());
  }
  EXPECT_EQ(form->MixarNaBatida->text(), "Mixar na batida");
  EXPECT_EQ(form->IgualarVolumes->text(), "Igualar volumes");
  EXPECT_EQ(form->PularSilencios->text(), QString::fromUtf8("Pular silêncios"));
  check(form->MixarNaBatida, true);
  check(form->PularSilencios, true);
  EXPECT_EQ(platform.setting("automix/beats"), "1");
  // `platform` outlives the window, so the new one can find the choices only in the settings.
  startWith(TypicalSoundCard());
  EXPECT_TRUE(form->MixarNaBatida->isChecked());
  EXPECT_FALSE(form->IgualarVolumes->isChecked());
  EXPECT_TRUE(form->PularSilencios->isChecked());
  check(form->MixarNaBatida, false);
  EXPECT_EQ(platform.setting("automix/beats"), "0");
}

}  // namespace
}  // namespace turnova
