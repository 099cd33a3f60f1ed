/*
 * Runs the controller hub on virtual MIDI ports, virtual time and a console double that records
 * what is done to it. A refresh takes up the ports that have been plugged in; bytes played into
 * them wait until the scheduler has advanced by the poll interval. Most tests therefore plug,
 * refresh, play, advance and then compare the recorded calls. In the other direction, the states
 * held by the double go out to the port as messages.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controllers/controller_hub.h"
#include "controllers/virtual_midi_ports.h"
#include "platform/virtual_scheduler.h"

namespace turnova {
namespace {

// The console as the hub sees it: controls by action name, and what was done to them.
class ConsoleDouble : public ControllerTarget {
 public:
  void press(const std::string& action) override { calls.push_back("press " + action); }
  // An action without an entry has no value, which is not the same as a value of 0.
  std::optional<double> value(const std::string& action) override {
    const auto found = values.find(action);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  // Stores the value as well as recording the call, so that the next soft takeover compares the
  // knob with where the control now is. The recorded number is cut to four characters, not
  // rounded.
  void setValue(const std::string& action, double fraction) override {
    values[action] = fraction;
    calls.push_back("set " + action + " " + std::to_string(fraction).substr(0, 4));
  }
  void move(const std::string& action, int steps) override {
    calls.push_back("move " + action + " " + std::to_string(steps));
  }
  // The lookup adds a missing output as false, so a state that no test has set reads as off.
  bool state(const std::string& output) override { return states[output]; }

  std::vector<std::string> calls;
  std::map<std::string, double> values{{"crossfader", 0.5}, {"deckA.volume", 1.0}};
  std::map<std::string, bool> states;
};

constexpr const char* kPort = "DJ Control MP3 LE MIDI 1";

// The mapping's port is only a part of kPort, so the tests also rely on a port being matched by
// part of its name. Of the four inputs only the crossfader asks for soft takeover, the last field.
ControllerMapping testMapping() {
  ControllerMapping mapping;
  mapping.name = "Mesa";
  mapping.port = "DJ Control";
  mapping.inputs = {
      {0x90, 11, "deckA.play", Encoding::Absolute, std::nullopt, false},
      {0xB0, 8, "crossfader", Encoding::Absolute, std::nullopt, true},
      {0xB0, 7, "deckA.volume", Encoding::Absolute, std::nullopt, false},
      {0xB0, 20, "deckA.jog", Encoding::RelativeOffset, std::nullopt, false},
  };
  mapping.outputs = {{"deckA.playing", 0x90, 11, 127, 0}};
  return mapping;
}

class ControllerHubTest : public testing::Test {
 protected:
  ControllerHubTest() : hub(ports, scheduler, console) { hub.setMappings({testMapping()}); }

  VirtualScheduler scheduler;
  VirtualMidiPorts ports;
  ConsoleDouble console;
  // Declared last because it is built from the three members above: they must exist before it and
  // outlive it.
  ControllerHub hub;
};

TEST_F(ControllerHubTest, AControllerPluggedInIsOpenedAtTheNextRefreshWithItsMapping) {
  hub.refresh();
  EXPECT_TRUE(hub.openPorts().empty());
  ports.plug(kPort);
  ports.plug("Other Keyboard");
  hub.refresh();
  const auto open = hub.openPorts();
  // The two plugged ports give four entries, and both entries named kPort must carry the mapping
  // while the others have none.
  ASSERT_EQ(open.size(), 4u);
  for (const auto& port : open) {
    EXPECT_EQ(port.mapping != nullptr, port.name == kPort) << port.name;
  }
  // A refresh with nothing new must leave an open port alone, so the count of openings stays at 1.
  hub.refresh();
  EXPECT_EQ(ports.inputOpenings(kPort), 1);
}

TEST_F(ControllerHubTest, MessagesRunOnTheMainThreadsPollNotWhenTheyArrive) {
  ports.plug(kPort);
  hub.refresh();
  // The note off in the middle causes no call. The last two bytes have no status of their own and
  // run under 0xB0: control 20 at 66 is 66 - 64 = 2 steps of the jog. The volume drops from 1.0 to
  // 0 at once, as its input has no soft takeover.
  ports.play(kPort, {0x90, 11, 127, 0x80, 11, 0, 0xB0, 7, 0, 20, 66});
  EXPECT_TRUE(console.calls.empty());
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"press deckA.play", "set deckA.volume 0.00",
                                                     "move deckA.jog 2"}));
}

TEST_F(ControllerHubTest, SoftTakeoverKeepsTheCrossfaderWhereItIsUntilTheKnobReachesIt) {
  ports.plug(kPort);
  hub.refresh();
  // The highest of these, 40 / 127 = 0.31, is still short of the crossfader's 0.5.
  ports.play(kPort, {0xB0, 8, 0, 8, 20, 8, 40});
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(console.values["crossfader"], 0.5);
  // 63 / 127 = 0.496 is near enough to take the control, and 80 then moves it freely.
  ports.play(kPort, {0xB0, 8, 63, 8, 80});
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_DOUBLE_EQ(console.values["crossfader"], 80 / 127.0);
}

TEST_F(ControllerHubTest, OutputsShowEveryStateWhenOpenedAndThenEachChange) {
  console.states["deckA.playing"] = true;
  ports.plug(kPort);
  hub.refresh();
  EXPECT_EQ(ports.sent(kPort), (std::vector<std::vector<std::uint8_t>>{{0x90, 11, 127}}));
  // Time passing without a change of state sends nothing, so the count stays at the one message
  // sent on opening.
  scheduler.advance(50);
  EXPECT_EQ(ports.sent(kPort).size(), 1u);
  console.states["deckA.playing"] = false;
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(ports.sent(kPort).back(), (std::vector<std::uint8_t>{0x90, 11, 0}));
  EXPECT_EQ(ports.sent(kPort).size(), 2u);
}

TEST_F(ControllerHubTest, AControllerUnpluggedWhileAKnobTurnsIsLetGoAndTakenAgainOnReturn) {
  ports.plug(kPort);
  hub.refresh();
  // Half a message is under way when the cable comes out.
  ports.play(kPort, {0xB0, 7, 100, 7});
  ports.unplug(kPort);
  scheduler.advance(ControllerHub::kPollInterval);
  hub.refresh();
  EXPECT_TRUE(hub.openPorts().empty());
  EXPECT_FALSE(ports.inputOpen(kPort));
  // Ten more refreshes while the port is gone must not count as openings.
  for (int tick = 0; tick < 10; ++tick) {
    scheduler.advance(1000);
    hub.refresh();
  }
  EXPECT_EQ(ports.inputOpenings(kPort), 1);
  ports.plug(kPort);
  hub.refresh();
  EXPECT_EQ(ports.inputOpenings(kPort), 2);
  // The half message is not finished by the new port's first byte.
  ports.play(kPort, {20, 0x90, 11, 127});
  // Clears any call made by the complete volume message that came before the cable was pulled.
  console.calls.clear();
  scheduler.advance(ControllerHub::kPollInterval);
  // Had the old half message been kept, the byte 20 would have completed it as a volume change
  // ahead of the press.
  EXPECT_EQ(console.calls, (std::vector<std::string>{"press deckA.play"}));
}

TEST_F(ControllerHubTest, AFloodOfSystemExclusiveIsDroppedAndLaterNotesStillRun) {
  ports.plug(kPort);
  hub.refresh();
  // The filler has its high bit clear, so it is all data between the 0xF0 that starts the message
  // and the 0xF7 that ends it.
  std::vector<std::uint8_t> sysex(200 * 1024, 0x10);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  ports.play(kPort, sysex);
  scheduler.advance(ControllerHub::kPollInterval);
  ports.play(kPort, {0x90, 11, 127});
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"press deckA.play"}));
}

TEST_F(ControllerHubTest, LearnBindsTheNextMovedControlAndHandsTheMappingOver) {
  ports.plug("Fresh Pad");
  hub.refresh();
  std::optional<ControllerMapping> learned;
  hub.learn("deckB.stop", [&](ControllerMapping& mapping) { learned = mapping; });
  // The note off comes first and is passed over, since learning binds a press and not the release
  // of a key that was already down.
  ports.play("Fresh Pad", {0x80, 3, 0, 0x91, 36, 100});
  scheduler.advance(ControllerHub::kPollInterval);
  ASSERT_TRUE(learned);
  EXPECT_FALSE(hub.learning());
  EXPECT_EQ(learned->port, "Fresh Pad");
  ASSERT_EQ(learned->inputs.size(), 1u);
  EXPECT_EQ(learned->inputs[0].status, 0x91);
  EXPECT_EQ(learned->inputs[0].data1, 36);
  EXPECT_EQ(learned->inputs[0].action, "deckB.stop");
  // The message that teaches the control does not also run the action; the same note played again
  // does.
  EXPECT_TRUE(console.calls.empty());
  ports.play("Fresh Pad", {0x91, 36, 100});
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"press deckB.stop"}));
}

TEST_F(ControllerHubTest, LearningAControlAlreadyMappedReplacesItsOldAction) {
  ports.plug(kPort);
  hub.refresh();
  hub.learn("deckA.stop", [](ControllerMapping&) {});
  // This first press is used up by learning; only the second one reaches the console.
  ports.play(kPort, {0x90, 11, 127});
  scheduler.advance(ControllerHub::kPollInterval);
  ports.play(kPort, {0x90, 11, 127});
  scheduler.advance(ControllerHub::kPollInterval);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"press deckA.stop"}));
  // Still four inputs: the learned one took the place of the old one for the same status and note.
  // Were it added instead, one press would have two actions.
  EXPECT_EQ(hub.mappings()[0].inputs.size(), 4u);
}

}  // namespace
}  // namespace turnova
