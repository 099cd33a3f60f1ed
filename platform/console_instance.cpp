#include "platform/console_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <cstdlib>
#include <filesystem>

namespace turnova {
namespace {

// A hand-over is a few paths; a sender that says more is not a start of this program.
constexpr qint64 kLargestHandOver = 1 << 20;
// How long a start waits for the running console's socket to take what it sends.
constexpr int kHandOverTimeoutMs = 5000;

// Each path followed by a NUL, which no path holds.
QByteArray encoded(const std::vector<std::string>& files) {
  QByteArray bytes;
  for (const std::string& file : files) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    const std::string path = error ? file : absolute.string();
    bytes.append(path.data(), static_cast<qsizetype>(path.size()));
    bytes.append('\0');
  }
  return bytes;
}

std::vector<std::string> decoded(const QByteArray& bytes) {
  std::vector<std::string> files;
  qsizetype start = 0;
  for (qsizetype end; (end = bytes.indexOf('\0', start)) >= 0; start = end + 1)
    files.emplace_back(bytes.constData() + start, static_cast<std::size_t>(end - start));
  return files;
}

}  // namespace

QString private_runtime_folder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (folder == nullptr || folder[0] != '/' || lstat(folder, &status) != 0 ||
      !S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
    return {};
  return QFile::decodeName(folder);
}

ConsoleInstance::ConsoleInstance(QString runtimeFolder) {
  if (!runtimeFolder.isEmpty()) socketPath_ = runtimeFolder + QStringLiteral("/sorvelo-turnova");
  // Only this user may connect, even where the folder would let others in.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
}

ConsoleInstance::~ConsoleInstance() { server_.close(); }

bool ConsoleInstance::connectToRunning() {
  if (socketPath_.isEmpty()) return false;
  // Two starts at once: the lock lets one of them decide at a time, so exactly one listens. A
  // start that cannot have it runs a console of its own.
  QLockFile lock(socketPath_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kHandOverTimeoutMs)) return false;
  running_.connectToServer(socketPath_);
  if (running_.waitForConnected(kHandOverTimeoutMs)) return true;
  // Nobody answers: a console that ended without closing its socket left it behind.
  QLocalServer::removeServer(socketPath_);
  server_.listen(socketPath_);
  return false;
}

bool ConsoleInstance::handOver(const std::vector<std::string>& files) {
  running_.write(encoded(files));
  while (running_.bytesToWrite() > 0 && running_.waitForBytesWritten(kHandOverTimeoutMs)) {
  }
  const bool sent = running_.bytesToWrite() == 0;
  running_.disconnectFromServer();
  return sent;
}

void ConsoleInstance::acceptHandOvers(std::function<void(const std::vector<std::string>&)> open) {
  open_ = std::move(open);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { takeConnection(); });
  takeConnection();
}

void ConsoleInstance::takeConnection() {
  while (QLocalSocket* start = server_.nextPendingConnection()) {
    // Everything has come once the start closes its end.
    const auto deliver = [this, start] {
      const QByteArray bytes = start->readAll();
      start->deleteLater();
      if (bytes.size() <= kLargestHandOver && open_) open_(decoded(bytes));
    };
    if (start->state() == QLocalSocket::UnconnectedState) {
      deliver();
      continue;
    }
    QObject::connect(start, &QLocalSocket::readyRead, start, [start] {
      if (start->bytesAvailable() > kLargestHandOver) start->abort();
    });
    QObject::connect(start, &QLocalSocket::disconnected, start, deliver);
  }
}

}  // namespace turnova
