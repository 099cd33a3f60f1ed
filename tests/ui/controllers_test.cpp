// Controllers on the real window in virtual time: each mapped message runs the handler of the
// control it stands for, under that control's rules, and the lamps follow the decks.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "controllers/mapping_folders.h"
#include "controllers/virtual_midi_ports.h"
#include "tests/ui/beat_mix_fixture.h"
#include "ui/controllers_dialog.h"
#include "ui/deck_eq_window.h"

namespace turnova {
namespace {

// The mapping below asks for port "Mesa DJ", only part of this name, so each test that plugs this
// port also relies on a mapping matching a port whose name goes on with more text.
constexpr const char* kPort = "Mesa DJ MIDI 1";

// Notes and control changes reuse the same data1 numbers, so an entry is found by status and data1
// together: 0x90 with 1 is Play, 0xB0 with 1 is the crossfader. The two lamps have different "off"
// values, 0 and 1, so a lamp sent with the other's value shows up in the tests. Only the frequency
// knob has soft takeover; the other absolute controls move their sliders at once.
constexpr const char* kMapping = R"({
  "name": "Mesa DJ",
  "port": "Mesa DJ",
  "inputs": [
    { "status": "0x90", "data1": 1, "action": "deckA.play" },
    { "status": "0x90", "data1": 2, "action": "deckA.pause" },
    { "status": "0x90", "data1": 3, "action": "deckA.stop" },
    { "status": "0x90", "data1": 4, "action": "deckA.keylock" },
    { "status": "0x90", "data1": 5, "action": "deckA.next" },
    { "status": "0x90", "data1": 6, "action": "deckA.previous" },
    { "status": "0x90", "data1": 7, "action": "deckB.play" },
    { "status": "0x90", "data1": 8, "action": "deckB.sync" },
    { "status": "0xB0", "data1": 1, "action": "crossfader" },
    { "status": "0xB0", "data1": 2, "action": "deckA.volume" },
    { "status": "0xB0", "data1": 3, "action": "deckA.jog", "encoding": "relative-offset" },
    { "status": "0xB0", "data1": 4, "action": "deckA.frequency", "soft_takeover": true }
  ],
  "outputs": [
    { "action": "deckA.playing", "status": "0x90", "data1": 1, "on": 127, "off": 0 },
    { "action": "deckA.keylock", "status": "0x90", "data1": 4, "on": 100, "off": 1 }
  ]
})";

// SetUp only puts the mapping on disk. Nothing is read or opened until start(), so a test can
// first load decks, plug ports or write further mappings, in the order its case needs.
class Controllers : public BeatMixTest {
 protected:
  void SetUp() override {
    BeatMixTest::SetUp();
    writeMapping("mesa.json", kMapping);
  }
  // The file is closed when the local QFile goes out of scope, so the text is on disk before
  // start() reads the folder. A failed ASSERT here returns from this helper only, and the calling
  // test runs on.
  void writeMapping(const char* name, const char* text) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // The order of the folders counts: the first is the user's own, where a learned mapping is
  // saved, and the second is the shared one.
  void start() {
    form->StartControllers(ports, {folder.path().toStdString(), shared.path().toStdString()});
  }
  // The controller sends `bytes`, and the console takes them at its next poll.
  void send(const std::vector<std::uint8_t>& bytes) {
    // Playing only hands the bytes to the port; the handlers run when virtual time reaches the
    // next poll. Bytes given in one call are therefore all handled before the test looks again.
    ports.play(kPort, bytes);
    scheduler.advance(ControllerHub::kPollInterval);
  }
  // Volumes are in hundredths of a decibel, from 0 for full down to -10000. Both decks must have a
  // track loaded, since a deck's channel is null until then.
  std::pair<int, int> volumes() { return {form->ChannelA->Volume(), form->ChannelB->Volume()}; }

  QTemporaryDir folder;
  // No test writes here, so each mapping that loads comes from `folder`.
  QTemporaryDir shared;
  VirtualMidiPorts ports;
};

TEST_F(Controllers, ANoteRunsThePlayButtonsHandlerOnlyWhileThatButtonIsEnabled) {
  ports.plug(kPort);
  start();
  // Nothing loaded: Play is disabled, and the note does nothing.
  send({0x90, 1, 127});
  EXPECT_EQ(form->ChannelA, nullptr);
  addAndLoad('A', tone("a.wav", 20000));
  send({0x90, 1, 127});
  ASSERT_NE(form->ChannelA, nullptr);
  EXPECT_TRUE(form->ChannelA->Playing());
  // Each place stands for one button, a letter when it is enabled and a dash when not: here Play
  // is off, and Pause, Stop and Fade are on.
  EXPECT_EQ(buttons(deckA()), "-pSF");
  send({0x90, 2, 127});
  EXPECT_TRUE(form->ChannelA->Paused());
  EXPECT_EQ(buttons(deckA()), "-p--");
  // Stop is disabled while the deck is paused, for the controller as for the mouse.
  send({0x90, 3, 127});
  EXPECT_TRUE(form->ChannelA->Paused());
  // Three messages in one poll, each judged by the state the one before left: the second Pause
  // press resumes the deck, which enables Stop again, so the Stop note now works. The closing 0x80
  // is a note-off, for which the mapping has no entry.
  send({0x90, 2, 127, 0x90, 3, 127, 0x80, 3, 0});
  EXPECT_FALSE(form->ChannelA->Playing());
  EXPECT_EQ(buttons(deckA()), "P---");
}

TEST_F(Controllers, TheCrossfaderAndAVolumeKnobMoveTheirSlidersAndTheHandlersApplyThem) {
  addAndLoad('A', tone("a.wav", 20000));
  addAndLoad('B', tone("b.wav", 20000));
  ports.plug(kPort);
  start();
  send({0xB0, 1, 0});
  EXPECT_EQ(form->TrackBar18->Position(), 0);
  EXPECT_EQ(volumes(), std::make_pair(0, -10000));
  send({0xB0, 1, 127});
  EXPECT_EQ(form->TrackBar18->Position(), form->TrackBar18->Max());
  EXPECT_EQ(volumes().first, -10000);
  // The volume knob's top is the slider's top, full volume.
  send({0xB0, 2, 0});
  // The volume slider runs upside down: its Max is the quiet end, so knob 0 lands on Max and knob
  // 127 on Min.
  EXPECT_EQ(deckA().volume->Position(), deckA().volume->Max());
  send({0xB0, 2, 127});
  EXPECT_EQ(deckA().volume->Position(), deckA().volume->Min());
  EXPECT_EQ(deckA().volume->SelStart(), deckA().volume->Min());
}

// A control change is heard within a device period and 10 ms of being sent: it waits at most one
// poll, and the handler sets the playing buffer's gain, which the next period mixes.
TEST_F(Controllers, ACrossfaderMoveIsHeardWithinOneDevicePeriodAndTenMilliseconds) {
  constexpr std::uint32_t kPeriodMs = 10;
  // The device period set here is also part of the limit at the end: 10 ms for the period plus 10
  // ms gives 20 ms.
  sound.RenderAhead(kPeriodMs, 3);
  addAndLoad('A', tone("a.wav", 20000));
  ports.plug(kPort);
  start();
  // The crossfader starts at deck A's end so that the tone is at full volume before the measured
  // move takes it to -10000.
  send({0xB0, 1, 0});
  deckA().play->click();
  scheduler.advance(1001);
  const double sentMs = static_cast<double>(scheduler.elapsedMs());
  // This bypasses send() because the clock has to be read just before the bytes go out. The 100 ms
  // that follow are well past the limit, so the recording has a silent tail to find.
  ports.play(kPort, {0xB0, 1, 127});
  scheduler.advance(100);
  const VirtualSoundBackend::Recording& heard = sound.Recordings().back();
  const auto* samples = reinterpret_cast<const std::int16_t*>(heard.bytes.data());
  // Where the last silent run begins: the tone is loud until the move and silent after it.
  std::optional<double> silentFromMs;
  // A frame is 4 bytes, two 16-bit samples, and 44.1 frames last 1 ms, so frame 441 lies 10 ms
  // after the stream's start. Only the left sample is read. The tone also dips below 30 at each
  // zero crossing, but the next loud sample clears the mark, so only the last quiet run keeps its
  // start.
  for (std::size_t frame = 0; frame < heard.bytes.size() / 4; ++frame) {
    const double at = static_cast<double>(heard.startMs) + static_cast<double>(frame) / 44.1;
    if (std::abs(samples[2 * frame]) >= 30) {
      silentFromMs.reset();
    } else if (!silentFromMs) {
      silentFromMs = at;
    }
  }
  ASSERT_TRUE(silentFromMs.has_value());
  // Silence that began before the move would have another cause, and would pass the upper limit
  // below without proving anything.
  EXPECT_GE(*silentFromMs, sentMs);
  EXPECT_LE(*silentFromMs - sentMs, kPeriodMs + 10);
}

TEST_F(Controllers, AFrequencyKnobAwayFromTheSliderLeavesItUntilItComesThere) {
  addAndLoad('A', tone("a.wav", 20000));
  play('A');
  ports.plug(kPort);
  start();
  const int before = deckA().frequency->Position();
  ASSERT_EQ(before, 44100);
  // Both values lie far below the slider's 44100, so the knob has not met it yet and neither may
  // move it.
  send({0xB0, 4, 0});
  send({0xB0, 4, 5});
  EXPECT_EQ(deckA().frequency->Position(), before);
  EXPECT_EQ(form->ChannelA->Frequency(), 44100u);
  // The knob passes the slider's value and takes it from there.
  const int knob = 127 * (before - deckA().frequency->Min()) /
                   (deckA().frequency->Max() - deckA().frequency->Min());
  // The division gives the knob step at or just below the slider's value. Going from 5 to ten
  // steps above it never lands on the value itself, so crossing it between two messages has to
  // count as reaching it.
  send({0xB0, 4, static_cast<std::uint8_t>(knob + 10)});
  EXPECT_GT(deckA().frequency->Position(), before);
  EXPECT_EQ(form->ChannelA->Frequency(), static_cast<std::uint32_t>(deckA().frequency->Position()));
}

TEST_F(Controllers, KeyLockAndTheListButtonsRunTheirMenuAndListHandlers) {
  add('A', tone("one.wav", 20000));
  add('A', tone("two.wav", 20000));
  addAndLoad('A', tone("three.wav", 20000));
  ports.plug(kPort);
  start();
  // The track loaded last is the third, index 2, so one step back selects and loads "two" at index
  // 1.
  send({0x90, 6, 127});
  EXPECT_EQ(deckA().list->ItemIndex(), 1);
  EXPECT_NE(deckA().trackName->text().indexOf("two"), -1)
      << deckA().trackName->text().toStdString();
  // From index 1, three steps back reach 0 and stay there. A list that wrapped round would go 0,
  // 2, 1 and end at 1, so the result tells the two apart.
  send({0x90, 6, 127, 0x90, 6, 127, 0x90, 6, 127});
  EXPECT_EQ(deckA().list->ItemIndex(), 0);
  send({0x90, 5, 127});
  EXPECT_EQ(deckA().list->ItemIndex(), 1);
  EXPECT_FALSE(form->ChannelA->KeyLock());
  send({0x90, 4, 127});
  EXPECT_TRUE(form->ManterTomA->isChecked());
  EXPECT_TRUE(form->ChannelA->KeyLock());
}

TEST_F(Controllers, SyncRunsTheDecksSincronizarHandler) {
  addAndLoad('A', clicks("a.wav", 124, 8000));
  addAndLoad('B', clicks("b.wav", 120, 8000));
  play('A');
  ports.plug(kPort);
  start();
  send({0x90, 8, 127});
  // Deck A runs at 124 beats a minute and deck B at 120, so B's frequency becomes 44100 * 124 /
  // 120 = 45570.
  EXPECT_EQ(deckB().frequency->Position(), 45570);
  play('B');
  EXPECT_EQ(form->ChannelB->Frequency(), 45570u);
}

TEST_F(Controllers, AJogWheelMovesThePositionSliderWhichSeeksOnlyAPlayingTrack) {
  addAndLoad('A', tone("a.wav", 20000));
  ports.plug(kPort);
  start();
  // As with the mouse, the slider of a stopped deck moves and its track stays where it is.
  send({0xB0, 3, 74});
  // In the relative-offset encoding 64 means no movement, so 74 is ten steps forward, and they
  // move the slider by 1000, or 100 a step.
  EXPECT_EQ(deckA().position->Position(), 1000);
  EXPECT_EQ(form->ChannelA->Position(), 0u);
  play('A');
  send({0xB0, 3, 74});
  EXPECT_EQ(deckA().position->Position(), 2000);
  // A lower bound, because the track plays on after the seek while the poll interval runs out.
  EXPECT_GE(form->ChannelA->Position(), 2000u);
  EXPECT_TRUE(form->ChannelA->Playing());
}

TEST_F(Controllers, TheLampsShowTheDeckWhenThePortOpensAndFollowIt) {
  addAndLoad('A', tone("a.wav", 20000));
  ports.plug(kPort);
  start();
  using Messages = std::vector<std::vector<std::uint8_t>>;
  // Opening the port sends each lamp once in the order of the mapping's outputs, even when off, so
  // the controller doesn't keep a stale light. Key lock's "off" is 1.
  EXPECT_EQ(ports.sent(kPort), (Messages{{0x90, 1, 0}, {0x90, 4, 1}}));
  play('A');
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(ports.sent(kPort).back(), (std::vector<std::uint8_t>{0x90, 1, 127}));
  stop('A');
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(ports.sent(kPort).back(), (std::vector<std::uint8_t>{0x90, 1, 0}));
  // Two messages at opening, one for play and one for stop: a lamp whose state hasn't changed is
  // not sent again at each poll.
  EXPECT_EQ(ports.sent(kPort).size(), 4u);
}

// The EQ knobs, kill buttons and filter of a controller turn the deck's EQ as its window's own
// knobs do, and a kill's lamp follows it.
TEST_F(Controllers, TheEqKnobsKillsAndFilterTurnTheDecksEqAsItsWindowDoes) {
  writeMapping("eq.json", R"({
    "name": "Mesa EQ", "port": "Mesa EQ",
    "inputs": [
      { "status": "0xB1", "data1": 1, "action": "deckA.eq.low" },
      { "status": "0xB1", "data1": 2, "action": "deckA.eq.mid", "encoding": "relative-offset" },
      { "status": "0x91", "data1": 3, "action": "deckA.eq.kill.high" },
      { "status": "0xB1", "data1": 4, "action": "deckB.filter" }
    ],
    "outputs": [ { "action": "deckA.eq.kill.high", "status": "0x91", "data1": 3, "on": 127, "off": 0 } ]
  })");
  constexpr const char* kEqPort = "Mesa EQ MIDI 1";
  addAndLoad('A', tone("a.wav", 20000));
  ports.plug(kEqPort);
  start();
  const auto eqSend = [&](const std::vector<std::uint8_t>& bytes) {
    ports.play(kEqPort, bytes);
    scheduler.advance(ControllerHub::kPollInterval);
  };
  // Kept as a reference so that each later message shows in it. It belongs to the channel deck A
  // has now, so deck A must not load another track in this test.
  const DeckEqSettings& eqA = form->ChannelA->Eq();
  // The knob's 0 to 127 spreads over the EQ window's -100 to 100. Gains and kills are indexed low,
  // mid, high as 0, 1, 2.
  eqSend({0xB1, 1, 127});
  EXPECT_DOUBLE_EQ(eqA.gainDb[0], EqKnobDb(100));
  eqSend({0xB1, 1, 0});
  EXPECT_DOUBLE_EQ(eqA.gainDb[0], EqKnobDb(-100));
  // Three steps up from flat on the relative encoder, three knob positions.
  eqSend({0xB1, 2, 67});
  EXPECT_DOUBLE_EQ(eqA.gainDb[1], EqKnobDb(3));

  using Messages = std::vector<std::vector<std::uint8_t>>;
  EXPECT_EQ(ports.sent(kEqPort), (Messages{{0x91, 3, 0}}));
  eqSend({0x91, 3, 127});
  EXPECT_TRUE(eqA.kill[2]);
  EXPECT_EQ(ports.sent(kEqPort).back(), (std::vector<std::uint8_t>{0x91, 3, 127}));
  // A kill toggles on each press, so the same message sent again releases it, with no note-off in
  // between.
  eqSend({0x91, 3, 127});
  EXPECT_FALSE(eqA.kill[2]);
  EXPECT_EQ(ports.sent(kEqPort).back(), (std::vector<std::uint8_t>{0x91, 3, 0}));

  // Deck B has no track yet: it keeps the filter for the one it loads.
  eqSend({0xB1, 4, 0});
  addAndLoad('B', tone("b.wav", 20000));
  EXPECT_DOUBLE_EQ(form->ChannelB->Eq().filter, -1.0);
  eqSend({0xB1, 4, 127});
  EXPECT_DOUBLE_EQ(form->ChannelB->Eq().filter, 1.0);
}

TEST_F(Controllers, AControllerPluggedInMidSetIsTakenAtTheHousekeepingTickAndLetGoWithoutABox) {
  addAndLoad('A', tone("a.wav", 20000));
  start();
  ports.plug(kPort);
  // Ports are looked for at this tick, not at each poll; it is called by hand because the port
  // appeared after start().
  form->Timer3Timer(nullptr);
  send({0x90, 1, 127});
  ASSERT_TRUE(form->ChannelA->Playing());
  // Pulled out while its crossfader moves.
  ports.play(kPort, {0xB0, 1, 20, 1});
  // The port goes with bytes still unread: a whole crossfader message, then a lone data byte that
  // begins another under running status and is never completed.
  ports.unplug(kPort);
  for (int i = 0; i < 5; ++i) {
    scheduler.advance(1000);
    form->Timer3Timer(nullptr);
  }
  // An unplugged controller must not interrupt a set, so no message box may appear in five ticks,
  // and the music plays on.
  EXPECT_TRUE(platform.calls.empty()) << platform.calls.front();
  EXPECT_TRUE(form->Controllers()->openPorts().empty());
  EXPECT_TRUE(form->ChannelA->Playing());
  ports.plug(kPort);
  form->Timer3Timer(nullptr);
  send({0x90, 3, 127});
  EXPECT_FALSE(form->ChannelA->Playing());
}

TEST_F(Controllers, AWrongMappingFileIsNamedInOneBoxAndTheOthersStillLoad) {
  writeMapping("broken.json",
               "{\n  \"port\": \"Other\",\n  \"inputs\": [\n    {\"status\": \"0x90\", "
               "\"data1\": 1, \"action\": \"deckA.fly\"}\n  ]\n}\n");
  addAndLoad('A', tone("a.wav", 20000));
  ports.plug(kPort);
  start();
  ASSERT_EQ(platform.calls.size(), 1u);
  // The line number is that of the unknown action: the brace, "port" and "inputs" take the first
  // three lines of the file.
  EXPECT_EQ(platform.calls[0], "message: O mapeamento \"" +
                                   folder.filePath("broken.json").toStdString() +
                                   "\" foi ignorado: linha 4: ação desconhecida \"deckA.fly\".");
  send({0x90, 1, 127});
  EXPECT_TRUE(form->ChannelA->Playing());
}

TEST_F(Controllers, TheControllersWindowListsThePortsAndLearnsAnActionIntoTheUsersFile) {
  addAndLoad('B', tone("b.wav", 20000));
  ports.plug(kPort);
  ports.plug("Pad Novo");
  start();
  MenuItem* item = form->findChild<MenuItem*>("Controladores");
  ASSERT_NE(item, nullptr);
  item->trigger();
  auto* dialog = form->findChild<ControllersDialog*>("ControllersDialog");
  ASSERT_NE(dialog, nullptr);
  // Each of the two ports is listed twice, once as input and once as output.
  ASSERT_EQ(dialog->Ports->topLevelItemCount(), 4);
  QStringList rows;
  for (int i = 0; i < 4; ++i) {
    const QTreeWidgetItem* row = dialog->Ports->topLevelItem(i);
    // Text from " (" onward is cut from the mapping column, leaving just the mapping's name to
    // compare.
    rows << row->text(0) + " | " + row->text(1) + " | " + row->text(2).section(" (", 0, 0);
  }
  EXPECT_EQ(rows.join("\n").toStdString(),
            "Mesa DJ MIDI 1 | Entrada | Mesa DJ\nPad Novo | Entrada | nenhum\n"
            "Mesa DJ MIDI 1 | Saída | Mesa DJ\nPad Novo | Saída | nenhum");

  dialog->Action->setCurrentText("deckB.play");
  dialog->Learn->click();
  EXPECT_EQ(dialog->Status->text().toStdString(), "Mova o controle para \"deckB.play\"...");
  ports.play("Pad Novo", {0x99, 40, 90});
  scheduler.advance(ControllerHub::kPollInterval);
  const std::string saved = folder.filePath("Pad-Novo.json").toStdString();
  EXPECT_EQ(dialog->Status->text().toStdString(), "Gravado em \"" + saved + "\".");
  // The press that teaches the action does not run it; the same press again does, without a
  // restart.
  EXPECT_FALSE(form->ChannelB->Playing());
  ports.play("Pad Novo", {0x99, 40, 90});
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_TRUE(form->ChannelB->Playing());

  // The file holds the pair, and a console started again runs it.
  const LoadedMappings again =
      loadMappings({folder.path().toStdString(), shared.path().toStdString()});
  ASSERT_TRUE(again.errors.empty());
  const auto learned = std::find_if(again.mappings.begin(), again.mappings.end(),
                                    [](const auto& m) { return m.port == "Pad Novo"; });
  ASSERT_NE(learned, again.mappings.end());
  ASSERT_EQ(learned->inputs.size(), 1u);
  EXPECT_EQ(learned->inputs[0].status, 0x99);
  EXPECT_EQ(learned->inputs[0].data1, 40);
  EXPECT_EQ(learned->inputs[0].action, "deckB.play");
  dialog->close();
}

}  // namespace
}  // namespace turnova
