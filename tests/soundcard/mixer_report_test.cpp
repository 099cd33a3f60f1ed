/*
 * Checks the text report of a sound card's mixers against scripted cards, one without devices and
 * one with a full tree. The expected text fixes the order, the indentation and the value ranges,
 * so a change to the wording of the report has to be made here too.
 */
#include "soundcard/mixer_report.h"

#include <gtest/gtest.h>

#include "soundcard/virtual_sound_card.h"

namespace turnova {
namespace {

TEST(MixerReport, SaysSoWhenTheCardHasNoMixerDevice) {
  VirtualSoundCard card;
  EXPECT_EQ(ReportMixer(card), "no mixer device\n");
}

TEST(MixerReport, ListsDevicesLinesControlsAndTheAuxiliaryVolumes) {
  VirtualSoundCard::Device speakers;
  speakers.name = "Card";
  VirtualSoundCard::Line pcm;
  pcm.name = "PCM";
  // A mute is reported with the range 0..1, unlike the 0..65535 of volume and treble.
  pcm.controls = {{MIXERCONTROL_CONTROLTYPE_MUTE, "PCM Mute", 1, 0}};
  VirtualSoundCard::Line master;
  master.name = "Master";
  master.controls = {{MIXERCONTROL_CONTROLTYPE_VOLUME, "Master Volume", 40000, 0},
                     {MIXERCONTROL_CONTROLTYPE_TREBLE, "Treble", 1200, 0}};
  master.sources = {pcm};
  speakers.destinations = {master};
  VirtualSoundCard::Device closed;
  closed.name = "Other";
  // A device that does not open keeps its number in the report and gets a single line.
  closed.opens = false;
  // 0x0FFF0FFF holds 0x0FFF = 4095 for both channels; the empty second entry is reported as
  // "none".
  VirtualSoundCard card({speakers, closed}, {0x0FFF0FFF, std::nullopt});
  EXPECT_EQ(ReportMixer(card),
            "mixer 0: Card\n"
            "  destination 0: Master\n"
            "    control 0: Master Volume, volume 0..65535 = 40000\n"
            "    control 1: Treble, treble 0..65535 = 1200\n"
            "    connection 0: PCM\n"
            "      control 0: PCM Mute, mute 0..1 = 1\n"
            "mixer 1 does not open\n"
            "aux 0: left 4095 right 4095\n"
            "aux 1: none\n");
  // The report has to close each device it opens.
  EXPECT_EQ(card.OpenCount(), 0u);
}

}  // namespace
}  // namespace turnova
