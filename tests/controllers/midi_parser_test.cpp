/*
 * Feeds raw bytes to the MIDI parser and compares the channel messages it adds to the output list.
 * Between calls the parser keeps the running status and any half-received message, so the later
 * tests feed one parser several times to check what it carries over. The table of cases uses a new
 * parser for each row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controllers/midi_message.h"

namespace turnova {
namespace {

// The parser is made afresh here, so no case inherits a status from the one before.
std::vector<MidiMessage> parse(const std::vector<std::uint8_t>& bytes) {
  MidiParser parser;
  std::vector<MidiMessage> out;
  parser.feed(bytes.data(), bytes.size(), out);
  return out;
}

struct ParserCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::vector<MidiMessage> messages;
};

class MidiParserCases : public testing::TestWithParam<ParserCase> {};

TEST_P(MidiParserCases, GivesTheChannelMessagesTheBytesHold) {
  EXPECT_EQ(parse(GetParam().bytes), GetParam().messages);
}

// Data bytes reuse the last status: under 0xB1 the six bytes 7, 10, 7, 11, 8, 12 make three
// messages. Clock bytes such as 0xF8 may fall inside a message without disturbing it, whereas 0xF0
// and 0xF2 end the running status, so data after them is dropped until a new status comes. A
// program change has one data byte, and its second field is left at 0.
INSTANTIATE_TEST_SUITE_P(
    Bytes, MidiParserCases,
    testing::Values(
        ParserCase{"NoteOn", {0x90, 11, 100}, {{0x90, 11, 100}}},
        ParserCase{"RunningStatus",
                   {0xB1, 7, 10, 7, 11, 8, 12},
                   {{0xB1, 7, 10}, {0xB1, 7, 11}, {0xB1, 8, 12}}},
        ParserCase{"NoteOnAtVelocityZeroIsANoteOff", {0x92, 60, 0}, {{0x82, 60, 0}}},
        ParserCase{"ClockInsideAMessage", {0x90, 0xF8, 11, 0xFE, 100}, {{0x90, 11, 100}}},
        ParserCase{"TruncatedMessageIsDropped", {0x90, 11, 0xB0, 7, 64}, {{0xB0, 7, 64}}},
        ParserCase{"TruncatedAtTheEnd", {0xB0, 7, 64, 0x90, 11}, {{0xB0, 7, 64}}},
        ParserCase{"DataWithoutStatus", {11, 100, 0x90, 11, 100}, {{0x90, 11, 100}}},
        ParserCase{"ProgramChangeHasOneDataByte", {0xC0, 5, 6}, {{0xC0, 5, 0}, {0xC0, 6, 0}}},
        ParserCase{"SystemExclusiveIsSkipped",
                   {0xF0, 0x7E, 1, 2, 3, 0xF7, 0x90, 11, 100},
                   {{0x90, 11, 100}}},
        ParserCase{
            "SystemExclusiveEndsRunningStatus", {0xB0, 7, 1, 0xF0, 1, 0xF7, 7, 2}, {{0xB0, 7, 1}}},
        ParserCase{
            "UnterminatedSystemExclusiveEndsAtAStatus", {0xF0, 1, 2, 0xB0, 7, 3}, {{0xB0, 7, 3}}},
        ParserCase{"SongPositionIsNotAChannelMessage", {0xF2, 1, 2, 3, 4}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(MidiParser, JoinsAMessageSplitAcrossDeliveries) {
  MidiParser parser;
  std::vector<MidiMessage> out;
  const std::uint8_t first[] = {0xB0, 7};
  // 99 completes the message begun in the first delivery; 7 and 98 then form another under the
  // same status.
  const std::uint8_t second[] = {99, 7, 98};
  parser.feed(first, sizeof first, out);
  EXPECT_TRUE(out.empty());
  parser.feed(second, sizeof second, out);
  EXPECT_EQ(out, (std::vector<MidiMessage>{{0xB0, 7, 99}, {0xB0, 7, 98}}));
}

TEST(MidiParser, AFloodOfSystemExclusiveKeepsNothingAndTheNextNoteComesThrough) {
  MidiParser parser;
  std::vector<MidiMessage> out;
  std::vector<std::uint8_t> chunk(64 * 1024, 0x55);
  chunk.front() = 0xF0;
  // Each chunk begins with a new 0xF0 and none holds 0xF7, so 4 MiB go by without an end.
  for (int i = 0; i < 64; ++i) parser.feed(chunk.data(), chunk.size(), out);
  EXPECT_TRUE(out.empty());
  const std::uint8_t note[] = {0xF7, 0x90, 11, 127};
  parser.feed(note, sizeof note, out);
  EXPECT_EQ(out, (std::vector<MidiMessage>{{0x90, 11, 127}}));
}

TEST(MidiParser, ResetForgetsRunningStatus) {
  MidiParser parser;
  std::vector<MidiMessage> out;
  // Ends with a 7 waiting for its value. Without the reset, the next delivery would give two more
  // messages, (7, 2) and (7, 3); after it, those bytes have no status and are dropped.
  const std::uint8_t first[] = {0xB0, 7, 1, 7};
  const std::uint8_t second[] = {2, 7, 3};
  parser.feed(first, sizeof first, out);
  parser.reset();
  parser.feed(second, sizeof second, out);
  EXPECT_EQ(out, (std::vector<MidiMessage>{{0xB0, 7, 1}}));
}

}  // namespace
}  // namespace turnova
