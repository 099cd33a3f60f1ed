/*
 * Plays the desktop's part for a program under test: calls are logged as text, answers come from
 * queues the test fills, and settings and secrets live in maps. Message, OK/Cancel and error boxes
 * also pass through holdBoxOpen, which runs the virtual scheduler before the call returns. They
 * are logged before that wait, so whatever the timers log meanwhile follows the box that was open.
 */
#include "tests/support/recording_platform_services.h"

#include <filesystem>

#include "platform/virtual_scheduler.h"

namespace turnova {
namespace {

// Pops the next scripted answer, or gives `otherwise` and leaves the queue alone when it is empty.
template <class T>
T take(std::deque<T>& queue, T otherwise) {
  if (queue.empty()) return otherwise;
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

}  // namespace

void RecordingPlatformServices::holdBoxOpen() {
  if (scheduler_ == nullptr || boxOpenMs.empty()) return;
  // Taken off the queue before time advances, so a box opened by a timer under this one gets the
  // next duration.
  const std::uint32_t ms = take(boxOpenMs, 0u);
  const std::uint64_t before = scheduler_->callbacksRun();
  // The budget grows by whole seconds plus one: 1500 ms allows 2000 * 2 = 4000 callbacks, and a
  // box of 0 ms still allows 2000. Without a limit, a timer that keeps rearming itself at the same
  // instant could hold the test here for good.
  const std::uint64_t budget = kCallbacksPerBoxSecond * (ms / 1000 + 1);
  if (!scheduler_->advanceAtMost(ms, budget)) ++boxesCutShort;
  callbacksUnderBoxes += scheduler_->callbacksRun() - before;
}

void RecordingPlatformServices::showMessage(const std::string& text) {
  calls.push_back("message: " + text);
  holdBoxOpen();
}

bool RecordingPlatformServices::askOkCancel(const std::string& text, const std::string& caption) {
  calls.push_back("okcancel[" + caption + "]: " + text);
  holdBoxOpen();
  // Taken after the wait, so an OK/Cancel box opened by a timer meanwhile uses up the earlier
  // answer.
  return take(okCancelAnswers, true);
}

void RecordingPlatformServices::beep() { calls.push_back("beep"); }

void RecordingPlatformServices::openUrl(const std::string& url) { calls.push_back("url: " + url); }

std::optional<std::string> RecordingPlatformServices::openFileDialog(
    const FileDialogOptions& options) {
  // File dialogs do not call holdBoxOpen: they take no virtual time and use up no entry of
  // `boxOpenMs`.
  calls.push_back("open dialog: " + options.title);
  dialogs.push_back(options);
  return take(openAnswers, std::optional<std::string>{});
}

std::optional<std::string> RecordingPlatformServices::saveFileDialog(
    const FileDialogOptions& options) {
  calls.push_back("save dialog: " + options.title);
  dialogs.push_back(options);
  return take(saveAnswers, std::optional<std::string>{});
}

std::optional<std::string> RecordingPlatformServices::directoryDialog(
    const FileDialogOptions& options) {
  calls.push_back("directory dialog: " + options.title);
  dialogs.push_back(options);
  return take(directoryAnswers, std::optional<std::string>{});
}

std::optional<BroadcastFields> RecordingPlatformServices::broadcastDialog(
    const BroadcastFields& fields) {
  calls.push_back("broadcast dialog");
  broadcastDialogs.push_back(fields);
  return take(broadcastAnswers, std::optional<BroadcastFields>{});
}

std::optional<std::string> RecordingPlatformServices::setting(const std::string& key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

void RecordingPlatformServices::setSetting(const std::string& key, const std::string& value) {
  settings[key] = value;
}

void RecordingPlatformServices::removeSetting(const std::string& key) { settings.erase(key); }

std::optional<std::string> RecordingPlatformServices::secret(const std::string& key) {
  const auto found = secrets.find(key);
  if (found == secrets.end()) return std::nullopt;
  return found->second;
}

bool RecordingPlatformServices::setSecret(const std::string& key, const std::string& value) {
  // Without a keyring the stored secrets stay as they were, and `secret` still reads those a test
  // put in beforehand.
  if (!keyring) return false;
  secrets[key] = value;
  return true;
}

bool RecordingPlatformServices::fileExists(const std::string& path) {
  // Scripted files count even when nothing is on disk; on the real file system a directory does
  // not count as a file.
  if (existingFiles.count(path) != 0) return true;
  return realFileSystem && std::filesystem::is_regular_file(path);
}

TimeOfDay RecordingPlatformServices::timeOfDay() { return now; }

std::string RecordingPlatformServices::programDirectory() { return programDir; }

std::string RecordingPlatformServices::musicDirectory() { return musicDir; }

void RecordingPlatformServices::showError(const std::string& text) {
  calls.push_back("error: " + text);
  errors.push_back(text);
  holdBoxOpen();
}

}  // namespace turnova
