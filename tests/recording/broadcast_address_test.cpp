// Reading an Icecast address, and the waits between tries to reach a server that went away.
#include "recording/broadcast_address.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "recording/reconnect_schedule.h"

namespace turnova {
namespace {

TEST(BroadcastAddress, ReadsEveryPartOfAGoodAddress) {
  struct Case {
    const char* url;
    const char* environment;
    BroadcastAddress expected;
  };
  const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS, mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  const Case cases[] = {
      {"icecast://source:hackme@127.0.0.1:8000/live.ogg",
       nullptr,
       {"source", "hackme", "127.0.0.1", 8000, "/live.ogg", ogg}},
      {"icecast://dj:s%40fe%3Ax@radio.example.org:8443/sets/friday.MP3",
       nullptr,
       {"dj", "s@fe:x", "radio.example.org", 8443, "/sets/friday.MP3", mp3}},
      // A password holding "@" unescaped: the last "@" before the path ends the login.
      {"icecast://dj:a@b@localhost:9000/live.mp3",
       nullptr,
       {"dj", "a@b", "localhost", 9000, "/live.mp3", mp3}},
      // No password in the address: the environment's; no user: Icecast's "source"; no port:
      // Icecast's 8000.
      {"icecast://dj@localhost/live.ogg",
       "from-env",
       {"dj", "from-env", "localhost", 8000, "/live.ogg", ogg}},
      {"icecast://localhost:8001/live.ogg",
       "from-env",
       {"source", "from-env", "localhost", 8001, "/live.ogg", ogg}},
      // A password in the address wins over the environment's.
      {"icecast://dj:given@localhost/live.ogg",
       "from-env",
       {"dj", "given", "localhost", 8000, "/live.ogg", ogg}},
      {"icecast://dj:pw@[::1]:8000/live.ogg", nullptr, {"dj", "pw", "::1", 8000, "/live.ogg", ogg}},
      // A password holding "/" unescaped: the login still ends at the last "@" before the host.
      {"icecast://source:hun/ter2@127.0.0.1:8000/live.ogg",
       nullptr,
       {"source", "hun/ter2", "127.0.0.1", 8000, "/live.ogg", ogg}},
      {"icecast://dj:a/b@c/@host/sets/x.ogg",
       nullptr,
       {"dj", "a/b@c/", "host", 8000, "/sets/x.ogg", ogg}},
      // An "@" in the mount, with no "/" after it, is the mount's own.
      {"icecast://dj:pw@host/live@casa.ogg",
       nullptr,
       {"dj", "pw", "host", 8000, "/live@casa.ogg", ogg}},
      // The host and the mount may hold %-escapes too.
      {"icecast://dj:pw@r%C3%A1dio.example/caf%C3%A9%40noite.mp3",
       nullptr,
       {"dj", "pw", "rádio.example", 8000, "/café@noite.mp3", mp3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    const auto address = ParseBroadcastAddress(c.url, c.environment, error);
    ASSERT_TRUE(address.has_value()) << error;
    EXPECT_EQ(address->user, c.expected.user);
    EXPECT_EQ(address->password, c.expected.password);
    EXPECT_EQ(address->host, c.expected.host);
    EXPECT_EQ(address->port, c.expected.port);
    EXPECT_EQ(address->mount, c.expected.mount);
    EXPECT_EQ(address->format, c.expected.format);
    EXPECT_EQ(address->Masked().find(c.expected.password), std::string::npos) << address->Masked();
  }
}

TEST(BroadcastAddress, RefusesABadAddressSayingWhyWithoutShowingThePassword) {
  struct Case {
    const char* url;
    const char* says;
  };
  const Case cases[] = {
      {"http://dj:sekret@localhost:8000/live.ogg", "começa com icecast://"},
      {"icecast://dj:sekret@localhost:8000", "falta o ponto de montagem"},
      {"icecast://dj:sekret@localhost:8000/live.wav", "deve terminar em .ogg (Ogg Vorbis) ou .mp3"},
      {"icecast://dj:sekret@localhost:8000/live", "deve terminar em .ogg"},
      {"icecast://dj:sekret@localhost:8000/.ogg", "falta o nome do ponto de montagem"},
      {"icecast://dj:sekret@localhost:8000/live set.ogg", "não pode ter espaços"},
      {"icecast://dj:sekret@:8000/live.ogg", "falta o servidor"},
      {"icecast://dj:sekret@localhost:port/live.ogg", "a porta deve ser um número de 1 a 65535"},
      {"icecast://dj:sekret@localhost:70000/live.ogg", "a porta deve ser um número"},
      {"icecast://dj:sekret@localhost:0/live.ogg", "a porta deve ser um número"},
      {"icecast://dj:sekret@[::1:8000/live.ogg", "falta o ]"},
      {"icecast://dj:sekret%4@localhost/live.ogg", "escape % incompleto"},
      {"icecast://dj@localhost:8000/live.ogg",
       "falta a senha (no endereço ou na variável "
       "TURNOVA_BROADCAST_PASSWORD)"},
      // A password holding "/" stays masked whatever else is wrong.
      {"icecast://dj:sekret/x@localhost:8000/live.wav", "deve terminar em .ogg"},
      {"icecast://dj:sekret/x@localhost:8000/", "deve terminar em .ogg"},
      // Nothing reaches the server's request that would break its lines.
      {"icecast://dj%0D%0A:sekret@localhost/live.ogg",
       "o usuário não pode ter caracteres de controle"},
      {"icecast://dj:sekret%0A@localhost/live.ogg", "a senha não pode ter caracteres de controle"},
      {"icecast://dj:sekret@local%0Dhost/live.ogg",
       "o servidor não pode ter caracteres de controle"},
      {"icecast://dj:sekret@localhost/live%0D%0AX:.ogg",
       "o ponto de montagem não pode ter caracteres de controle"},
      {"icecast://dj:sekret@host%2Fevil/live.ogg", "o servidor não pode ter espaços, /, @"},
      {"icecast://dj:sekret@local%3A8001/live.ogg", "a porta vai à parte"},
      {"icecast://dj:sekret@localhost/live%2.ogg", "escape % incompleto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    EXPECT_FALSE(ParseBroadcastAddress(c.url, nullptr, error).has_value());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("Endereço de transmissão inválido"), 0u) << error;
    EXPECT_EQ(error.find("sekret"), std::string::npos) << error;
  }
}

TEST(BroadcastAddress, MasksThePasswordInMessages) {
  std::string error;
  const auto address =
      ParseBroadcastAddress("icecast://dj:p%40ss@localhost/live.ogg", nullptr, error);
  ASSERT_TRUE(address.has_value()) << error;
  EXPECT_EQ(address->Masked(), "icecast://dj:***@localhost:8000/live.ogg");
  EXPECT_EQ(MaskBroadcastPassword("icecast://dj:a@b@host:1/x.ogg"),
            "icecast://dj:***@host:1/x.ogg");
  EXPECT_EQ(MaskBroadcastPassword("icecast://host:1/x.ogg"), "icecast://host:1/x.ogg");
  EXPECT_EQ(MaskBroadcastPassword("http://dj:pw@host/x.ogg"), "http://dj:***@host/x.ogg");
  EXPECT_EQ(MaskBroadcastPassword("dj:pw@host/x.ogg"), "dj:***@host/x.ogg");
  EXPECT_EQ(MaskBroadcastPassword("icecast://dj@host:1/x.ogg"), "icecast://dj@host:1/x.ogg");
}

TEST(BroadcastAddress, WritesAnAddressThatReadsBackTheSame) {
  const BroadcastAddress address{"dj set", "p@ss:wörd/%", "::1", 8443, "/live.mp3", 0};
  std::string error;
  const auto read = ParseBroadcastAddress(address.Url(), nullptr, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->user, address.user);
  EXPECT_EQ(read->password, address.password);
  EXPECT_EQ(read->host, address.host);
  EXPECT_EQ(read->port, address.port);
  EXPECT_EQ(read->mount, address.mount);
}

// What the broadcast dialog's fields become, and the address written from them, which reads
// back to the same parts.
TEST(BroadcastAddress, ComposesTheDialogsFieldsIntoAnAddressThatReadsBackTheSame) {
  struct Fields {
    const char* host;
    int port;
    const char* mount;
    const char* user;
    const char* password;
  };
  struct Case {
    Fields typed;
    BroadcastAddress expected;
  };
  const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS, mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  const Case cases[] = {
      // The mount as its label suggests, without the "/".
      {{"127.0.0.1", 54181, "live.ogg", "source", "hackme"},
       {"source", "hackme", "127.0.0.1", 54181, "/live.ogg", ogg}},
      {{"[::1]", 8000, "/live.ogg", "source", "hackme"},
       {"source", "hackme", "::1", 8000, "/live.ogg", ogg}},
      {{"::1", 8001, "live.mp3", "source", "hackme"},
       {"source", "hackme", "::1", 8001, "/live.mp3", mp3}},
      // Whatever an address's text gives a meaning to, taken as typed.
      {{"radio.example.org", 8443, "/dj@casa/sexta100%.mp3", "dj set:1@x/y", "p@ss:wörd/%#?"},
       {"dj set:1@x/y", "p@ss:wörd/%#?", "radio.example.org", 8443, "/dj@casa/sexta100%.mp3", mp3}},
      {{"rádio.example", 65535, "sets/café.ogg", "", "from-env"},
       {"source", "from-env", "rádio.example", 65535, "/sets/café.ogg", ogg}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.host + std::string(" ") + c.typed.mount);
    std::string error;
    const auto address = ComposeBroadcastAddress(c.typed.host, c.typed.port, c.typed.mount,
                                                 c.typed.user, c.typed.password, nullptr, error);
    ASSERT_TRUE(address.has_value()) << error;
    const auto read = ParseBroadcastAddress(address->Url(), nullptr, error);
    ASSERT_TRUE(read.has_value()) << address->Url() << ": " << error;
    for (const BroadcastAddress* got : {&*address, &*read}) {
      EXPECT_EQ(got->user, c.expected.user);
      EXPECT_EQ(got->password, c.expected.password);
      EXPECT_EQ(got->host, c.expected.host);
      EXPECT_EQ(got->port, c.expected.port);
      EXPECT_EQ(got->mount, c.expected.mount);
      EXPECT_EQ(got->format, c.expected.format);
    }
  }
}

TEST(BroadcastAddress, RefusesFieldsThatCannotBePartOfAnAddressSayingWhy) {
  struct Case {
    const char* host;
    int port;
    const char* mount;
    const char* user;
    const char* password;
    const char* says;
  };
  const Case cases[] = {
      {"radio.example:8001", 8000, "live.ogg", "dj", "sekret", "a porta vai à parte"},
      {"host/evil", 8000, "live.ogg", "dj", "sekret", "o servidor não pode ter espaços, /, @"},
      {"dj@host", 8000, "live.ogg", "dj", "sekret", "o servidor não pode ter espaços, /, @"},
      {"[::1", 8000, "live.ogg", "dj", "sekret", "o servidor não pode ter espaços, /, @"},
      {"", 8000, "live.ogg", "dj", "sekret", "falta o servidor"},
      {"localhost", 0, "live.ogg", "dj", "sekret", "a porta deve ser um número de 1 a 65535"},
      {"localhost", 70000, "live.ogg", "dj", "sekret", "a porta deve ser um número"},
      {"localhost", 8000, "", "dj", "sekret", "falta o ponto de montagem"},
      {"localhost", 8000, "live.wav", "dj", "sekret", "deve terminar em .ogg"},
      {"localhost", 8000, "live?x.ogg", "dj", "sekret", "não pode ter espaços, ? nem #"},
      {"localhost", 8000, "live.ogg", "dj", "", "falta a senha"},
      {"local\rhost", 8000, "live.ogg", "dj", "sekret",
       "o servidor não pode ter caracteres de controle"},
      {"localhost", 8000, "live.ogg\r\nX-Evil: 1", "dj", "sekret",
       "o ponto de montagem não pode ter caracteres de controle"},
      {"localhost", 8000, "live.ogg", "dj\nX", "sekret",
       "o usuário não pode ter caracteres de controle"},
      {"localhost", 8000, "live.ogg", "dj", "sekret\r\n",
       "a senha não pode ter caracteres de controle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + std::string(" ") + c.mount);
    std::string error;
    EXPECT_FALSE(
        ComposeBroadcastAddress(c.host, c.port, c.mount, c.user, c.password, nullptr, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("Endereço de transmissão inválido"), 0u) << error;
    EXPECT_EQ(error.find("sekret"), std::string::npos) << error;
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
  }
}

TEST(ReconnectSchedule, WaitsOneTwoFourEightThenTenSeconds) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {1, 1000},  {2, 2000},  {3, 4000},   {4, 8000},
      {5, 10000}, {6, 10000}, {40, 10000}, {UINT32_MAX, 10000}};
  for (const auto& [failures, delayMs] : cases) {
    EXPECT_EQ(ReconnectDelayMs(failures), delayMs) << failures << " failures";
  }
}

}  // namespace
}  // namespace turnova
