// The audio file reader over arbitrary bytes: it either refuses the file with its message or
// decodes it within the length it stated, and seeks anywhere.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/audioio.h"
#include "tests/fuzz/memory_file.h"

namespace {

// Enough to reach every decoder path without spending a fuzzer's time on long inputs.
constexpr std::uint32_t kMaxBytesRead = 1 << 22;
// Blocks of a few thousand frames, and at least a frame for the widest layouts.
constexpr std::size_t kBlockBytes = 1 << 14;

void ReadBlocks(turnova::TAudioFileReader& reader, std::vector<std::uint8_t>& block) {
  const std::int64_t end = reader.MediaDuration();
  std::uint32_t total = 0;
  while (total < kMaxBytesRead) {
    const std::uint32_t got = reader.Read(block.data(), static_cast<std::uint32_t>(block.size()));
    if (got == 0) break;
    if (got % reader.Format().nBlockAlign != 0 || reader.CurrentTime() > end) std::terminate();
    total += got;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (turnova::InitializeDecoders(), true);
  static turnova::fuzz::MemoryFile file;
  (void)started;
  try {
    turnova::TAudioFileReader reader(file.Write(data, size));
    const std::size_t align = reader.Format().nBlockAlign;
    std::vector<std::uint8_t> block(std::max<std::size_t>(1, kBlockBytes / align) * align);
    ReadBlocks(reader, block);
    reader.Seek(reader.MediaDuration() / 2);
    ReadBlocks(reader, block);
    reader.Seek(reader.MediaDuration() + 1);
    if (reader.Read(block.data(), static_cast<std::uint32_t>(block.size())) != 0) std::terminate();
  } catch (const std::exception&) {
    // A refusal with a message is a fine answer to a damaged file.
  }
  return 0;
}
