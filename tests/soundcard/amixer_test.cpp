// The mixer model over a scripted card: opening, reopening and closing devices, the tree of
// destinations, connections and controls, and the notifications.

#include "soundcard/AMixer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "soundcard/virtual_sound_card.h"

namespace turnova {
namespace {

using Card = VirtualSoundCard;

// A volume control that starts at 0.
Card::Control volume(const char* name) { return {MIXERCONTROL_CONTROLTYPE_VOLUME, name, 0, 0}; }

// A line that belongs to the device but fails when the mixer asks for its description.
Card::Line refused(const char* name) {
  Card::Line made = Card::Line::Make(name, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, {});
  made.describable = false;
  return made;
}

// The smallest full tree: one destination with a volume and a mute, and one source with its own
// volume. Tests change the returned copy before handing it to a card, and they rely on these
// positions.
Card::Device device(const char* name, std::uint16_t manufacturer = 1) {
  Card::Device made;
  made.name = name;
  made.manufacturer = manufacturer;
  made.destinations = {Card::Line::Make(
      "Speakers", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
      {volume("Master"), {MIXERCONTROL_CONTROLTYPE_MUTE, "Mute", 0, 0}},
      {Card::Line::Make("Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {volume("Wave")})})};
  return made;
}

TEST(PointerList, ClearingFreesEachItemOnceInOrderAndIndexesOutsideRaise) {
  std::vector<int> freed;
  // The items are declared outside the block because OnFree still reads one of them when the list
  // is destroyed.
  int items[3] = {10, 20, 30};
  {
    TPointerList list;
    list.OnFree = [&](void* item) { freed.push_back(*static_cast<int*>(item)); };
    for (int& item : items) list.Add(&item);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(2), &items[2]);
    EXPECT_THROW(list.Items(3), std::out_of_range);
    EXPECT_THROW(list.Items(-1), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // An item added after Clear shows that the list can be used again, and accounts for the second
    // 10 in the expected order.
    list.Add(&items[0]);
  }  // destroying clears what is left
  EXPECT_EQ(freed, (std::vector<int>{10, 20, 30, 10}));
}

TEST(AudioMixer, WithoutMixerDevicesItStaysClosed) {
  Card card;
  TAudioMixer mixer(card);
  EXPECT_EQ(mixer.MixerCount(), 0u);
  EXPECT_EQ(mixer.MixerId(), -1);
  EXPECT_EQ(mixer.NumberOfLine(), 0);
  EXPECT_EQ(mixer.Destinations(), nullptr);
  // With no device to fall back on, index 0 is not accepted: the id stays -1 and nothing is
  // opened.
  mixer.SetMixerId(0);
  EXPECT_EQ(mixer.MixerId(), -1);
  EXPECT_EQ(card.OpenCount(), 0u);
}

TEST(AudioMixer, OpensDeviceZeroAndDescribesItsCaps) {
  // Manufacturer 1 has a known name, while 17 has none and is shown by its number.
  Card card({device("First", 1), device("Second", 17)});
  card.devices[0].driverVersion = 0x0502;
  card.devices[0].product = 104;
  TAudioMixer mixer(card);
  EXPECT_EQ(mixer.MixerCount(), 2u);
  EXPECT_EQ(mixer.MixerId(), 0);
  EXPECT_EQ(mixer.Manufacturer(), "Microsoft");
  EXPECT_EQ(mixer.ProductName(), "First");
  EXPECT_EQ(mixer.DriverVersion(), 0x0502u);
  EXPECT_EQ(mixer.ProductId(), 104);
  EXPECT_EQ(mixer.NumberOfLine(), 1);
  ASSERT_NE(mixer.Destinations(), nullptr);

  // Past the last device: the last one.
  mixer.SetMixerId(5);
  EXPECT_EQ(mixer.MixerId(), 1);
  EXPECT_EQ(mixer.Manufacturer(), "17 = Unknown");
  EXPECT_EQ(mixer.ProductName(), "Second");
  // A count of one after the switch shows that the first device was closed when the second was
  // opened.
  EXPECT_EQ(card.OpenCount(), 1u);

  // -1 closes; what the caps said stays.
  mixer.SetMixerId(-1);
  EXPECT_EQ(mixer.MixerId(), -1);
  EXPECT_EQ(mixer.Destinations(), nullptr);
  EXPECT_EQ(mixer.ProductName(), "Second");
  EXPECT_EQ(card.OpenCount(), 0u);
}

TEST(AudioMixer, ADeviceThatDoesNotOpenLeavesTheModelClosed) {
  Card card({device("Broken")});
  card.devices[0].opens = false;
  TAudioMixer mixer(card);
  // The device is still counted; a failed open shows in the id of -1 and the null destinations.
  EXPECT_EQ(mixer.MixerCount(), 1u);
  EXPECT_EQ(mixer.MixerId(), -1);
  EXPECT_EQ(mixer.Destinations(), nullptr);
}

TEST(AudioMixer, LinesTheDeviceCannotDescribeAreLeftOutOfTheirLists) {
  Card::Device made = device("Card");
  made.destinations[0].sources = {
      Card::Line::Make("Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {volume("Wave")}),
      refused("CD"), Card::Line::Make("Line", MIXERLINE_COMPONENTTYPE_SRC_LINE, {volume("Line")})};
  made.destinations.push_back(refused("Refused"));
  made.destinations.push_back(Card::Line::Make("Recording", 0, {volume("Rec")}));
  Card card({made});
  TAudioMixer mixer(card);
  // This number comes from the device and includes the refused line, so it can exceed
  // Destinations()->Count(), here 3 against 2. Loops over the destinations must use Count().
  EXPECT_EQ(mixer.NumberOfLine(), 3);
  const TMixerDestinations& destinations = *mixer.Destinations();
  ASSERT_EQ(destinations.Count(), 2);
  // The lists close up over refused lines, so a position in the model need not be the device's own
  // index: "Recording" is third on the device and second here.
  EXPECT_STREQ(destinations.Items(1).LineInfo.szName, "Recording");
  const TMixerConnections& connections = destinations.Items(0).Connections;
  ASSERT_EQ(connections.Count(), 2);
  EXPECT_STREQ(connections.Items(0).LineInfo.szName, "Wave");
  EXPECT_STREQ(connections.Items(1).LineInfo.szName, "Line");
  // A connection refers back to the mixer that owns the tree.
  EXPECT_EQ(&connections.Items(1).Mixer, &mixer);
  EXPECT_THROW(connections.Items(2), std::out_of_range);
}

TEST(AudioMixer, ControlsComeInTheDevicesOrderAndAnUnreadableListIsEmpty) {
  Card::Device made = device("Card");
  made.destinations[0].controls.push_back({MIXERCONTROL_CONTROLTYPE_BASS, "Bass", 0, 0});
  // Only the control list of this source fails. The line itself stays in the connections, with no
  // controls.
  made.destinations[0].sources[0].controlsReadable = false;
  Card card({made});
  TAudioMixer mixer(card);
  const TMixerDestination& speakers = mixer.Destinations()->Items(0);
  ASSERT_EQ(speakers.Controls.Count(), 3);
  EXPECT_EQ(speakers.Controls.Items(0).dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(speakers.Controls.Items(1).dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
  EXPECT_EQ(speakers.Controls.Items(2).dwControlType, MIXERCONTROL_CONTROLTYPE_BASS);
  // The id is compared with the card's own, because control calls address a control by id and not
  // by its position.
  EXPECT_EQ(speakers.Controls.Items(2).dwControlID, card.devices[0].destinations[0].controls[2].id);
  EXPECT_EQ(speakers.Connections.Items(0).Controls.Count(), 0);
}

TEST(AudioMixer, WritingTheSameIndexReopensTheDeviceAndDestroyingClosesIt) {
  Card card({device("Card")});
  {
    TAudioMixer mixer(card);
    const HMIXER first = mixer.MixerHandle();
    mixer.SetMixerId(0);
    // The same index is not taken as "nothing to do": the device gets a new handle, and the count
    // of one shows that the old one was closed. Code that keeps a handle must fetch it again after
    // SetMixerId.
    EXPECT_NE(mixer.MixerHandle(), first);
    EXPECT_EQ(card.OpenCount(), 1u);
  }
  EXPECT_EQ(card.OpenCount(), 0u);
}

TEST(AudioMixer, NotificationsOfTheOpenDeviceReachTheirEvents) {
  Card card({device("Card")});
  TAudioMixer mixer(card);
  std::vector<int> controls;
  mixer.OnControlChange = [&](TAudioMixer* sender, std::uintptr_t handle, int id) {
    EXPECT_EQ(sender, &mixer);
    EXPECT_EQ(handle, mixer.MixerHandle());
    controls.push_back(id);
  };
  card.ChangeControlFromOutside(0, 2, 30000);
  // A change from outside is held by the card until Poll, so the event handler runs inside Poll
  // and not at the moment of the change.
  EXPECT_TRUE(controls.empty());
  card.Poll();
  EXPECT_EQ(controls, std::vector<int>{2});
  // Closed, it hears nothing.
  mixer.SetMixerId(-1);
  card.ChangeControlFromOutside(0, 2, 20000);
  card.Poll();
  // The list still holds just the first id: a change made after closing is not delivered, even
  // though the card is polled again.
  EXPECT_EQ(controls, std::vector<int>{2});
}

}  // namespace
}  // namespace turnova
