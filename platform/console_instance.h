#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace turnova {

// One console per user session. The first start listens on a socket in the user's private
// runtime folder; a later start connects to it and hands over the playlist files it was given,
// and the running console opens them.
class ConsoleInstance {
 public:
  // The socket lives in `runtimeFolder`, which must be the user's own and closed to others
  // (private_runtime_folder); with an empty folder every start runs a console of its own.
  explicit ConsoleInstance(QString runtimeFolder);
  ~ConsoleInstance();

  // True when a console of this session already runs: this start is connected to it then.
  // Otherwise this start becomes the console that later starts reach, and false is returned.
  bool connectToRunning();
  // Hands `files`, made absolute against the current directory, to the running console; false
  // when it did not take them.
  bool handOver(const std::vector<std::string>& files);

  // From now on, the files a later start hands over go to `open`, on the main thread, once each
  // start has sent them all; those that came before are delivered first.
  void acceptHandOvers(std::function<void(const std::vector<std::string>&)> open);

 private:
  void takeConnection();

  QString socketPath_;
  QLocalServer server_;
  QLocalSocket running_;
  std::function<void(const std::vector<std::string>&)> open_;
};

// XDG_RUNTIME_DIR when it is a folder of the user's own that no one else may enter; empty
// otherwise.
QString private_runtime_folder();

}  // namespace turnova
