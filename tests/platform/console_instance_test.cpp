// One console per user session: a later start finds the running console through its socket and
// hands it the lists it was given.
#include "platform/console_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace turnova {
namespace {

using Files = std::vector<std::string>;

// A runtime folder of the user's own, closed to others, as the session's is.
class RuntimeFolder {
 public:
  RuntimeFolder() { chmod(QFile::encodeName(dir_.path()).constData(), 0700); }
  QString path() const { return dir_.path(); }
  std::string bytes() const { return QFile::encodeName(dir_.path()).toStdString(); }

 private:
  QTemporaryDir dir_;
};

// What the running console is handed, once it has come: the socket is read by the event loop,
// which runs until then (a bound keeps a lost hand-over from hanging the test).
std::optional<Files> handed(ConsoleInstance& running) {
  std::optional<Files> got;
  running.acceptHandOvers([&got](const Files& files) { got = files; });
  const QDeadlineTimer bound(10000);
  while (!got && !bound.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  return got;
}

TEST(ConsoleInstance, ALaterStartHandsItsListsToTheRunningConsole) {
  const RuntimeFolder runtime;
  ConsoleInstance first(runtime.path());
  ASSERT_FALSE(first.connectToRunning());
  ConsoleInstance second(runtime.path());
  ASSERT_TRUE(second.connectToRunning());
  // Sent before the console is ready for them: they wait for it.
  ASSERT_TRUE(second.handOver({"lists/a.IPK", "/m/b.m3u", "/m/não utf-8 \xE9.IPK"}));
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(handed(first), (Files{here + "/lists/a.IPK", "/m/b.m3u", "/m/não utf-8 \xE9.IPK"}));

  // A start with no list only brings the console forward: it is handed nothing.
  ConsoleInstance third(runtime.path());
  ASSERT_TRUE(third.connectToRunning());
  ASSERT_TRUE(third.handOver({}));
  EXPECT_EQ(handed(first), Files{});
}

// A console that ended without closing its socket left it behind: the next start takes its
// place, and the one after reaches that start.
TEST(ConsoleInstance, ASocketLeftBehindIsTakenOver) {
  const RuntimeFolder runtime;
  const std::string path = runtime.bytes() + "/sorvelo-turnova";
  const int left = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(left);
  ASSERT_TRUE(std::filesystem::exists(path));

  ConsoleInstance first(runtime.path());
  EXPECT_FALSE(first.connectToRunning());
  ConsoleInstance second(runtime.path());
  ASSERT_TRUE(second.connectToRunning());
  ASSERT_TRUE(second.handOver({"/m/a.IPK"}));
  EXPECT_EQ(handed(first), (Files{"/m/a.IPK"}));
}

// Without a private runtime folder (or with --new-instance) every start runs on its own.
TEST(ConsoleInstance, WithoutARuntimeFolderEachStartRunsItsOwnConsole) {
  ConsoleInstance first{QString()};
  ConsoleInstance second{QString()};
  EXPECT_FALSE(first.connectToRunning());
  EXPECT_FALSE(second.connectToRunning());
}

// The socket goes only where no other user can reach it or put one of their own.
TEST(ConsoleInstance, TheRuntimeFolderMustBeTheUsersOwnAndClosed) {
  const RuntimeFolder closed;
  const QTemporaryDir open;
  const std::string openPath = QFile::encodeName(open.path()).toStdString();
  chmod(openPath.c_str(), 0755);
  const std::string link = closed.bytes() + "/link";
  std::filesystem::create_directory_symlink(closed.bytes(), link);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  const struct {
    std::optional<std::string> variable;
    QString folder;
  } cases[] = {
      {closed.bytes(), closed.path()}, {openPath, QString()},     {link, QString()},
      {"relative/folder", QString()},  {std::nullopt, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)"));
    if (c.variable) {
      setenv("XDG_RUNTIME_DIR", c.variable->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(private_runtime_folder(), c.folder);
  }
  if (saved) {
    setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace turnova
