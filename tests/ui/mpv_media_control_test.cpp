// The clip player on the real libmpv, drawing and sounding nowhere, over clips made for the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/engine/reader_test_support.h"
#include "tests/support/message_of.h"
#include "ui/mpv_media_control.h"

namespace turnova {
namespace {

class MpvClip : public testing::Test {
 protected:
  // A clip of 1.5 s of test picture and tone, in the container `name`'s extension calls for.
  std::string MakeClip(const std::string& name, const std::string& codec) {
    const std::string path = dir_.File(name);
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=1.5:size=160x120:rate=25 -f lavfi -i "
        "sine=duration=1.5 -c:v " +
        codec + " -c:a mp2 '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  test::TempDir dir_;
  MpvMediaControl player_{"null", "null"};
};

TEST_F(MpvClip, OpensAviAndMpgClipsHaltedAtTheStartWithTheirLength) {
  for (const auto& [name, codec] : {std::pair{"clip.mpg", "mpeg1video"}, {"clip.avi", "mjpeg"}}) {
    SCOPED_TRACE(name);
    player_.SetFileName(MakeClip(name, codec));
    player_.Open();
    EXPECT_NEAR(player_.Length(), 1500, 100);
    EXPECT_EQ(player_.Position(), 0);
    player_.SetEndPos(player_.Length());
    player_.Play();
    player_.Stop();
    player_.Close();
    EXPECT_EQ(test::MessageOf([&] { player_.Length(); }), "No clip is open.");
    // Halting and closing without a clip do nothing.
    EXPECT_EQ(test::MessageOf([&] {
                player_.Stop();
                player_.Close();
              }),
              "(no failure)");
  }
}

TEST_F(MpvClip, AClipPlayedToItsEndStandsAtItsLength) {
  player_.SetFileName(MakeClip("end.mpg", "mpeg1video"));
  player_.Open();
  player_.SetEndPos(player_.Length());
  player_.Play();
  // The player plays on its own clock; the clip takes 1.5 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player_.Position() < player_.Length() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(player_.Position(), player_.Length());
  EXPECT_NEAR(player_.Length(), 1500, 100);
}

TEST_F(MpvClip, AClipThatCannotBeOpenedRaisesAndLeavesNoneOpen) {
  const std::string text = dir_.File("notes.avi");
  test::WriteBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'c', 'l', 'i', 'p'});
  for (const std::string& path : {dir_.File("missing.mpg"), text}) {
    SCOPED_TRACE(path);
    player_.SetFileName(path);
    EXPECT_NE(test::MessageOf([&] { player_.Open(); }), "(no failure)");
    EXPECT_EQ(test::MessageOf([&] { player_.Position(); }), "No clip is open.");
  }
}

}  // namespace
}  // namespace turnova
