#include "recording/recorder.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace turnova {

namespace {

// How often the thread takes what the tap holds: well inside what its rings keep.
constexpr std::chrono::milliseconds kPumpInterval{100};

}  // namespace

Recorder::Recorder(MasterTap& tap, std::unique_ptr<SoundFileSink> file, std::uint32_t rate)
    : file_(std::move(file)), reader_(tap, MasterTap::kRecorder, rate) {}

Recorder::~Recorder() { Stop(); }

void Recorder::Start() {
  reader_.Listen(true);
  pumpThread_.Start(kPumpInterval, [this] { Pump(); });
}

void Recorder::Pump() {
  if (failed_) return;
  Guarded([this] { WriteUntil(reader_.Read()); });
}

void Recorder::Guarded(const std::function<void()>& work) {
  // What goes wrong on the writer's thread ends this recording, never the program.
  try {
    work();
  } catch (const std::bad_alloc&) {
    Fail("faltou memória");
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

void Recorder::WriteUntil(std::uint64_t frame) {
  // A second at a time: a long silence (the sound server away for an hour) needs no more
  // memory than one second of it.
  while (!failed_ && reader_.Sum().Taken() < frame) {
    reader_.Sum().TakeUntil(std::min(frame, reader_.Sum().Taken() + reader_.Rate()), out_);
    const std::uint64_t frames = out_.size() / 2;
    if (!file_->Write(out_.data(), frames)) {
      Fail(file_->Error());
      return;
    }
    written_ += frames;
    // Every half second: a program killed just before a commit still leaves all but the last
    // half second or so, well within the second promised.
    if (written_ - committedAt_ >= reader_.Rate() / 2) {
      file_->Commit();
      committedAt_ = written_;
    }
  }
}

void Recorder::Fail(const std::string& reason) {
  failed_ = true;
  // Nothing more is taken, so the tap stops listening; the music plays on.
  reader_.Listen(false);
  std::lock_guard lock(mutex_);
  failure_ = "A gravação parou: " + reason + ". O que foi gravado até aqui foi mantido.";
}

std::optional<std::string> Recorder::Stop() {
  if (!std::exchange(stopped_, true)) {
    pumpThread_.Stop();
    reader_.Listen(false);
    if (!failed_) Guarded([this] { WriteUntil(reader_.ReadAll()); });
    if (!file_->Close() && !failed_) Fail(file_->Error());
  }
  return Failure();
}

double Recorder::RecordedSeconds() const {
  return static_cast<double>(written_.load()) / reader_.Rate();
}

std::optional<std::string> Recorder::Failure() const {
  std::lock_guard lock(mutex_);
  if (failure_.empty()) return std::nullopt;
  return failure_;
}

}  // namespace turnova
