/*
 * Gives the sound card tests control over a PulseAudio sink and over the ALSA configuration of
 * this process. The sink is read and set by running pactl and parsing what it prints, so the
 * checks do not depend on the backend under test. UseTestCard and LeaveTestCard work as a pair
 * around one saved environment value.
 */
#include "tests/soundcard/test_sink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <stdexcept>

namespace turnova::test {

bool TestPulseRunning() { return std::getenv("TURNOVA_TEST_PULSE") != nullptr; }

namespace {

// An empty optional means that the variable was not set, which differs from set to an empty
// string.
std::optional<std::string>& savedConfigPath() {
  static std::optional<std::string> saved;
  return saved;
}

}  // namespace

void UseTestCard() {
  const char* current = std::getenv("ALSA_CONFIG_PATH");
  // The old value is copied before setenv, which may invalidate the pointer from getenv. A second
  // call before LeaveTestCard would save the test card's own path.
  savedConfigPath() = current != nullptr ? std::optional<std::string>(current) : std::nullopt;
  setenv("ALSA_CONFIG_PATH", TURNOVA_TEST_CARD_CONF, 1);
}

void LeaveTestCard() {
  if (savedConfigPath()) {
    setenv("ALSA_CONFIG_PATH", savedConfigPath()->c_str(), 1);
  } else {
    unsetenv("ALSA_CONFIG_PATH");
  }
}

bool ProcessEventsUntil(const std::function<bool()>& done, int ms) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    // The events come from the sound server; no need to spin while they travel.
    QThread::msleep(5);
  }
  // Asks once more, so a condition met in the last round before the deadline still counts. `done`
  // is therefore called repeatedly and must allow that.
  return done();
}

std::string CommandOutput(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  // Longer lines arrive in pieces of up to 255 characters and are joined again.
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  // Waits for the command to end, so a volume that was set is in place before the next one reads
  // it.
  pclose(pipe);
  return out;
}

std::pair<long, long> SinkVolume() {
  const std::string out = CommandOutput("pactl get-sink-volume turnova_test");
  std::smatch match;
  // Captures the raw numbers, not the percentages. Output without both channels raises an error
  // instead of passing as volume 0.
  if (!std::regex_search(out, match, std::regex("front-left: (\\d+).*front-right: (\\d+)"))) {
    throw std::runtime_error("unexpected pactl output: " + out);
  }
  return {std::stol(match[1]), std::stol(match[2])};
}

void SetSinkVolume(long left, long right) {
  CommandOutput("pactl set-sink-volume turnova_test " + std::to_string(left) + " " +
                std::to_string(right));
}

bool SinkMuted() {
  return CommandOutput("pactl get-sink-mute turnova_test").find("yes") != std::string::npos;
}

void SetSinkMuted(bool muted) {
  CommandOutput(std::string("pactl set-sink-mute turnova_test ") + (muted ? "1" : "0"));
}

}  // namespace turnova::test
