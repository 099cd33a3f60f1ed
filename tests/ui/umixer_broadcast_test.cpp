// Broadcasting the set from the master panel's menu: the dialog's fields are remembered (the
// password only when the user ticks it), what the decks play goes to the server with the title
// of the track that became audible last, and the clock panel shows the stream on air or down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/recording/stream_server_double.h"
#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

class Broadcast : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    form->broadcastLink.server = [this](const BroadcastAddress& address) {
      addresses.push_back(address);
      return std::make_unique<test::ServerDouble>(log, scheduler);
    };
    form->broadcastLink.ownThread = false;
  }

  MenuItem* item(const char* name) { return form->findChild<MenuItem*>(QString::fromLatin1(name)); }

  // Moves virtual time on by `ms`, the broadcast's writer pumping every 100 ms, then the
  // housekeeping tick shows the clock.
  void run(std::uint64_t ms) {
    for (std::uint64_t step = 0; step < ms; step += 100) {
      scheduler.advance(100);
      form->CurrentBroadcast()->Pump();
    }
    form->Timer3Timer(nullptr);
  }

  QString clock() const { return form->Panel10->Caption(); }
  QColor clockColour() const { return form->Panel10->palette().color(QPalette::WindowText); }

  std::shared_ptr<test::ServerLog> log = std::make_shared<test::ServerLog>();
  std::vector<BroadcastAddress> addresses;
};

TEST_F(Broadcast, TheDialogRemembersItsFieldsAndThePasswordOnlyWhenTicked) {
  ASSERT_NE(item("Transmitir"), nullptr);
  EXPECT_EQ(item("Transmitir")->text(), QStringLiteral("Transmitir..."));
  EXPECT_EQ(item("PararTransmissao")->text(), QString::fromUtf8("Parar transmissão"));
  EXPECT_FALSE(item("PararTransmissao")->isEnabled());

  BroadcastFields typed{"radio.example.org", 8443, "/sexta.mp3", "dj", "p@ss", 128, false};
  platform.broadcastAnswers.push_back(typed);
  item("Transmitir")->trigger();
  ASSERT_EQ(platform.broadcastDialogs.size(), 1u);
  // The first time, Icecast's usual source login and an Ogg mount at Vorbis quality 6.
  const BroadcastFields first = platform.broadcastDialogs[0];
  EXPECT_EQ(first.host, "localhost");
  EXPECT_EQ(first.port, 8000);
  EXPECT_EQ(first.mount, "/live.ogg");
  EXPECT_EQ(first.user, "source");
  EXPECT_EQ(first.password, "");
  EXPECT_EQ(first.quality, 6);
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0].Masked(), "icecast://dj:***@radio.example.org:8443/sexta.mp3");
  EXPECT_EQ(addresses[0].password, "p@ss");
  EXPECT_TRUE(item("PararTransmissao")->isEnabled());
  EXPECT_EQ(platform.secrets.count("broadcast/password"), 0u);

  // Asked again: the fields as typed, the password not kept. Ticked, it is kept.
  typed.rememberPassword = true;
  platform.broadcastAnswers.push_back(typed);
  item("Transmitir")->trigger();
  const BroadcastFields second = platform.broadcastDialogs[1];
  EXPECT_EQ(second.host, typed.host);
  EXPECT_EQ(second.port, typed.port);
  EXPECT_EQ(second.mount, typed.mount);
  EXPECT_EQ(second.user, typed.user);
  EXPECT_EQ(second.quality, typed.quality);
  EXPECT_EQ(second.password, "");
  EXPECT_FALSE(second.rememberPassword);
  // Kept in the keyring, never in the settings file.
  EXPECT_EQ(platform.secrets["broadcast/password"], "p@ss");
  for (const auto& [key, value] : platform.settings) EXPECT_NE(value, "p@ss") << key;

  // Unticked again, the kept password goes.
  typed.rememberPassword = false;
  platform.broadcastAnswers.push_back(typed);
  item("Transmitir")->trigger();
  EXPECT_EQ(platform.broadcastDialogs[2].password, "p@ss");
  EXPECT_TRUE(platform.broadcastDialogs[2].rememberPassword);
  EXPECT_EQ(platform.secrets.count("broadcast/password"), 0u);

  // Cancelled, nothing changes and the broadcast goes on.
  item("Transmitir")->trigger();
  EXPECT_EQ(addresses.size(), 3u);
  ASSERT_NE(form->CurrentBroadcast(), nullptr);
  item("PararTransmissao")->trigger();
  EXPECT_EQ(form->CurrentBroadcast(), nullptr);
  EXPECT_FALSE(item("PararTransmissao")->isEnabled());
  EXPECT_TRUE(platform.errors.empty());
}

// The server is reached at the fields as typed; a field that cannot be part of an address is
// refused with a message, before anything goes to a server.
TEST_F(Broadcast, TheServerGetsTheDialogsFieldsAsTypedOrNothingAtAll) {
  struct Case {
    BroadcastFields typed;
    const char* host;  // reached, or null when refused
    int port;
    const char* mount;
    const char* says;  // the refusal's reason
  };
  const Case cases[] = {
      {{"127.0.0.1", 54181, "live.ogg", "source", "s/ec@ret", 6, false},
       "127.0.0.1",
       54181,
       "/live.ogg",
       nullptr},
      {{"[::1]", 8000, "/live.ogg", "source", "s/ec@ret", 6, false},
       "::1",
       8000,
       "/live.ogg",
       nullptr},
      {{"radio.example:8001", 8000, "/live.ogg", "source", "s/ec@ret", 6, false},
       nullptr,
       0,
       nullptr,
       "a porta vai à parte"},
      {{"host/evil", 8000, "/live.ogg", "source", "s/ec@ret", 6, false},
       nullptr,
       0,
       nullptr,
       "o servidor não pode ter espaços, /"},
      {{"localhost", 8000, "/live.ogg", "source\r\nX-Evil: 1", "s/ec@ret", 6, false},
       nullptr,
       0,
       nullptr,
       "o usuário não pode ter caracteres de controle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.host);
    addresses.clear();
    platform.errors.clear();
    platform.broadcastAnswers.push_back(c.typed);
    item("Transmitir")->trigger();
    if (c.host == nullptr) {
      EXPECT_TRUE(addresses.empty());
      EXPECT_EQ(form->CurrentBroadcast(), nullptr);
      ASSERT_EQ(platform.errors.size(), 1u);
      EXPECT_THAT(platform.errors[0], testing::HasSubstr(c.says));
      EXPECT_THAT(platform.errors[0], testing::Not(testing::HasSubstr("ec@ret")));
      continue;
    }
    EXPECT_TRUE(platform.errors.empty());
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0].host, c.host);
    EXPECT_EQ(addresses[0].port, c.port);
    EXPECT_EQ(addresses[0].mount, c.mount);
    EXPECT_EQ(addresses[0].password, "s/ec@ret");
    EXPECT_NE(form->CurrentBroadcast(), nullptr);
  }
}

TEST_F(Broadcast, WithoutAKeyringAPasswordToKeepIsKeptNowhereAndTheUserIsTold) {
  platform.keyring = false;
  // A password an earlier version left in the settings file goes too.
  platform.settings["broadcast/password"] = "old";
  platform.broadcastAnswers.push_back(
      BroadcastFields{"radio.example.org", 8000, "/live.ogg", "dj", "p@ss", 6, true});
  item("Transmitir")->trigger();
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0].password, "p@ss");
  EXPECT_TRUE(platform.secrets.empty());
  for (const auto& [key, value] : platform.settings) {
    EXPECT_NE(value, "p@ss") << key;
    EXPECT_NE(value, "old") << key;
  }
  EXPECT_EQ(platform.settings["broadcast/rememberPassword"], "0");
  ASSERT_FALSE(platform.calls.empty());
  EXPECT_NE(platform.calls.back().find("A senha não foi guardada"), std::string::npos)
      << platform.calls.back();
  item("Transmitir")->trigger();
  EXPECT_EQ(platform.broadcastDialogs[1].password, "");
  EXPECT_FALSE(platform.broadcastDialogs[1].rememberPassword);
}

TEST_F(Broadcast, TheClockShowsTheStreamOnAirOrDownAndTheServerGetsTheTitlePlaying) {
  addAndLoad('A', tone("abertura.wav", 60000, 440));
  play('A');
  ASSERT_TRUE(form->StartBroadcast("icecast://dj:sekret@localhost/live.ogg"));
  run(1500);
  EXPECT_EQ(log->titles, std::vector<std::string>{"abertura.wav"});
  // The time on air, in blue, where the time of day was.
  EXPECT_THAT(clock().toStdString(), testing::StartsWith("00:00:01"));
  EXPECT_EQ(clockColour(), QColor(30, 144, 255));
  EXPECT_EQ(form->Panel10->toolTip(), QStringLiteral("Hora atual do Sistema\nTransmitindo para "
                                                     "icecast://dj:***@localhost:8000/live.ogg"));

  addAndLoad('B', tone("segunda.wav", 60000, 880));
  play('B');
  run(500);
  EXPECT_EQ(log->titles, (std::vector<std::string>{"abertura.wav", "segunda.wav"}));

  const std::size_t callsBefore = platform.calls.size();
  log->up = false;
  while (form->CurrentBroadcast()->CurrentState() == Broadcaster::State::kOnAir) run(100);
  EXPECT_EQ(clock(), QStringLiteral("--:--:--"));
  EXPECT_EQ(clockColour(), QColor(255, 140, 0));
  const std::string tip = form->Panel10->toolTip().toStdString();
  EXPECT_THAT(tip, testing::HasSubstr("fora do ar"));
  EXPECT_THAT(tip, testing::HasSubstr("Socket error"));
  EXPECT_THAT(tip, testing::Not(testing::HasSubstr("sekret")));
  // One mark, no box per try.
  run(20000);
  EXPECT_EQ(clock(), QStringLiteral("--:--:--"));
  EXPECT_EQ(platform.calls.size(), callsBefore);

  log->up = true;
  run(10000);
  EXPECT_EQ(form->CurrentBroadcast()->CurrentState(), Broadcaster::State::kOnAir);
  EXPECT_EQ(clockColour(), QColor(30, 144, 255));
  EXPECT_EQ(log->titles.back(), "segunda.wav");
  form->StopBroadcast();
  form->Timer3Timer(nullptr);
  EXPECT_EQ(clock(), QStringLiteral("12:00:00"));
  // The clock's own hint stays when the broadcast's words go.
  EXPECT_EQ(form->Panel10->toolTip(), QStringLiteral("Hora atual do Sistema"));
}

TEST_F(Broadcast, AnAddressThatIsNotOneIsRefusedWithItsPasswordMasked) {
  EXPECT_FALSE(form->StartBroadcast("icecast://dj:sekret@localhost:8000/live.wav"));
  EXPECT_EQ(form->CurrentBroadcast(), nullptr);
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_THAT(platform.errors[0], testing::HasSubstr("icecast://dj:***@localhost:8000/live.wav"));
  EXPECT_THAT(platform.errors[0], testing::Not(testing::HasSubstr("sekret")));
  EXPECT_TRUE(addresses.empty());
}

}  // namespace
}  // namespace turnova
