// Fuzz target of the recording's path from the master tap to the file: streams of any format
// the mixer plays open, feed blocks of any size, skip frames, stall and close, at any time of a
// 32-bit clock that may wrap, while the recorder's writer takes what they played.
//
// What must hold: nothing on the writer's path fails or ends the program: a file that takes
// everything never ends the recording, and its memory stays bounded whatever the clock says.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/master_tap.h"
#include "engine/wave_file.h"
#include "recording/recorder.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// The input, read a little at a time; zeros once it has run out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ == size_; }
  std::uint32_t Take(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | (at_ < size_ ? data_[at_++] : 0);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A file with room for everything: counts what it is given.
class Counting : public turnova::SoundFileSink {
 public:
  explicit Counting(std::shared_ptr<std::uint64_t> frames) : frames_(std::move(frames)) {}
  bool Write(const std::int16_t*, std::uint64_t frames) override {
    *frames_ += frames;
    return true;
  }
  void Commit() override {}
  bool Close() override { return true; }
  std::string Error() const override { return {}; }

 private:
  std::shared_ptr<std::uint64_t> frames_;
};

constexpr std::uint32_t kRate = 44100;
// Small rings, so readers that fall behind lose blocks as they would.
constexpr std::size_t kRingBytes = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  std::uint32_t tick = input.Take(4);
  turnova::MasterTap tap([&tick] { return tick; }, kRingBytes);
  const auto written = std::make_shared<std::uint64_t>(0);
  turnova::Recorder recorder(tap, std::make_unique<Counting>(written), kRate);
  tap.Listen(turnova::MasterTap::kRecorder, true);

  std::array<std::shared_ptr<turnova::TapSource>, 4> sources;
  std::vector<std::uint8_t> bytes;
  for (int operation = 0; operation < 1000 && !input.Empty(); ++operation) {
    const std::uint32_t code = input.Take(1);
    auto& source = sources[code >> 6 & 3];
    switch (code % 6) {
      case 0: {  // A stream opens in a format the mixer plays.
        const std::uint32_t shape = input.Take(1);
        static constexpr std::uint16_t kBits[] = {8, 16, 24, 32};
        if (source != nullptr) source->Close();
        source = tap.Open(turnova::PcmFormat(shape & 1 ? 48000 : kRate,
                                             static_cast<std::uint16_t>(1 + (shape >> 1 & 1)),
                                             kBits[shape >> 2 & 3]));
        break;
      }
      case 1: {  // Its callback renders a block.
        const std::uint32_t frames = input.Take(2) % 4096;
        if (source == nullptr) break;
        bytes.assign(static_cast<std::size_t>(frames) * source->Format().nBlockAlign, 0);
        for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = input.Take(1);
        source->Feed(bytes.data(), frames);
        break;
      }
      case 2:  // It plays frames without working them out.
        if (source != nullptr) source->Skip(input.Take(3));
        break;
      case 3:  // Time passes: up to half a second (the clock's wrap comes with its start).
        tick += input.Take(2) % 512;
        break;
      case 4:  // The stream ends.
        if (source != nullptr) source->Close();
        source = nullptr;
        break;
      case 5:  // The writer takes what the tap holds.
        recorder.Pump();
        Require(!recorder.Failed());
        break;
    }
  }
  for (auto& source : sources) {
    if (source != nullptr) source->Close();
  }
  Require(recorder.Stop() == std::nullopt);
  return 0;
}
