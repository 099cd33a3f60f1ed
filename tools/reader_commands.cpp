/*
 * Implements two commands over an audio file reader: one prints the file's format and length as
 * key=value lines, the other writes its decoded samples to standard output. Decoded blocks go out
 * as they are read, unless a WAV file is asked for, in which case they are gathered first.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "engine/media_time.h"
#include "engine/wave_file.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"

namespace turnova::tool {

namespace {

// The reference returned points into arguments, which must outlive its use.
const std::string& OnlyFile(const Arguments& arguments) {
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  return arguments.positional().front();
}

void WriteOut(const void* data, std::size_t size) {
  if (std::fwrite(data, 1, size, stdout) != size) {
    throw std::runtime_error("Cannot write to standard output");
  }
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  const Arguments arguments(args, {}, {});
  const TAudioFileReader reader(OnlyFile(arguments));
  const WAVEFORMATEX& format = reader.Format();
  std::printf(
      "channels=%u\nrate=%u\nbits=%u\nblock_align=%u\nframes=%lld\nduration_ms=%lld\n",
      format.nChannels, format.nSamplesPerSec, format.wBitsPerSample, format.nBlockAlign,
      static_cast<long long>(MediaTimeToFrame(reader.MediaDuration(), format.nSamplesPerSec)),
      static_cast<long long>(reader.MediaDuration() / kMediaUnitsPerMs));
  return 0;
}

int RunDecode(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--from"}, {"--wav"});
  const long long fromMs = arguments.integer("--from", 0);
  TAudioFileReader reader(OnlyFile(arguments));
  reader.Seek(fromMs * kMediaUnitsPerMs);

  // Blocks of about a quarter of a second, as the mixer channel reads them.
  const WAVEFORMATEX& format = reader.Format();
  // A whole number of sample frames: at 44100 Hz with 4-byte frames, (11025 + 1) * 4 = 44104
  // bytes. The added 1 keeps the block from being empty at rates below 4.
  std::vector<unsigned char> block((format.nSamplesPerSec / 4 + 1) * format.nBlockAlign);
  const bool wav = arguments.has("--wav");
  std::vector<unsigned char> all;
  while (const std::uint32_t got =
             reader.Read(block.data(), static_cast<std::uint32_t>(block.size()))) {
    if (wav) {
      // The header carries the data size and comes first, so the whole sound is held in memory
      // until the reader returns 0.
      all.insert(all.end(), block.begin(), block.begin() + got);
    } else {
      WriteOut(block.data(), got);
    }
  }
  if (wav) {
    // WAV sizes are 32-bit and the RIFF size counts 36 header bytes besides the samples, so at
    // most 4294967259 bytes of samples fit.
    if (all.size() > 0xFFFFFFFFu - 36) throw std::runtime_error("Too much audio for a WAV file");
    const std::string header = WaveFileHeader(format, static_cast<std::uint32_t>(all.size()));
    WriteOut(header.data(), header.size());
    WriteOut(all.data(), all.size());
  }
  if (std::fflush(stdout) != 0) throw std::runtime_error("Cannot write to standard output");
  return 0;
}

}  // namespace turnova::tool
