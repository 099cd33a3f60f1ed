/*
 * Checks zero padding directly and the message helpers through a recording platform, whose whole
 * call list is compared so that order counts too.
 */
#include "common/funcoes.h"

#include <gtest/gtest.h>

#include "tests/support/recording_platform_services.h"

namespace turnova {
namespace {

// The trimmed length decides: "\t7" already has two characters but trims to one and is padded to
// "07", while "  123456" trims to exactly six and comes back with its blanks.
TEST(PreencheZeros, PadsTrimsOrLeavesAlone) {
  struct Case {
    std::string text;
    int width;
    std::string expected;
  } cases[] = {
      {"12", 6, "000012"},         {"  12", 6, "000012"}, {"1234567", 6, "1234567"},
      {"  123456", 6, "  123456"}, {"", 3, "000"},        {"\t7", 2, "07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preenche_zeros(c.text, c.width), c.expected) << '"' << c.text << "\" " << c.width;
  }
}

TEST(MensagemErro, BeepsThenShowsThePlainMessage) {
  RecordingPlatformServices platform;
  mensagem_erro(platform, "Arquivo não encontrado");
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"beep", "message: Arquivo não encontrado"}));
}

TEST(Confirma, TrueOnlyForOk) {
  RecordingPlatformServices platform;
  // Cancel and the Escape key both come back from the box as "not OK".
  platform.okCancelAnswers = {true, false};
  // The scripted answers are used in order, one for each call, and a beep precedes the box
  // whichever answer follows.
  EXPECT_TRUE(confirma(platform, "Substituir?"));
  EXPECT_FALSE(confirma(platform, "Substituir?"));
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"beep", "okcancel[Quelmo Sistemas]: Substituir?", "beep",
                                      "okcancel[Quelmo Sistemas]: Substituir?"}));
}

}  // namespace
}  // namespace turnova
