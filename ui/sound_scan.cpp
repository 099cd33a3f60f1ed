/*
 * Reduces a stretch of a channel's circular sample buffer to the high and low values of each
 * waveform column and to one meter level. It walks the stretch once per slot, looking at a single
 * byte per frame, so the cost does not grow with the sample width.
 */
#include "ui/sound_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace turnova {

namespace {

constexpr std::size_t kColumnCount = std::tuple_size_v<DeckGraph>;

}  // namespace

int scan_sound(const TDSMixerChannel& channel, std::uint32_t cursor, std::uint32_t intervalMs,
               DeckGraph& columns) {
  const WAVEFORMATEX& format = channel.Format();
  const std::uint8_t* staging = channel.Staging();
  const std::uint32_t size = channel.BufferSize();
  // Without a usable buffer the level is 0 and `columns` keeps its former values.
  if (staging == nullptr || size == 0 || format.nBlockAlign == 0) return 0;
  // At 44100 Hz and 50 ms this is 2205 frames over 110 columns, so 20 per column. The minimum of 1
  // keeps every column from staying at its starting extremes.
  const std::uint32_t perColumn =
      std::max<std::uint32_t>(format.nSamplesPerSec * intervalMs / 1000 / kColumnCount, 1);
  const int slotCount = format.nChannels > 1 ? 2 : 1;
  const std::uint32_t bytesPerSample = format.wBitsPerSample / 8;
  // The high byte of a 16-bit or wider sample is signed; 8-bit samples are offset binary.
  const unsigned bias = format.wBitsPerSample == 8 ? 0 : 128;
  int overallHigh = 0;
  int overallLow = 255;
  for (int slot = 0; slot < slotCount; ++slot) {
    overallHigh = 0;
    overallLow = 255;
    // In 16-bit stereo a frame has 4 bytes: slot 0 starts at cursor + 3 and slot 1 at cursor + 1.
    std::uint32_t p =
        cursor + format.nBlockAlign - 1 - static_cast<std::uint32_t>(slot) * bytesPerSample;
    for (std::size_t column = 0; column < kColumnCount; ++column) {
      int high = 0;
      int low = 255;
      for (std::uint32_t i = 0; i < perColumn; ++i) {
        // One subtraction is enough only while the cursor lies within the buffer.
        if (p >= size) p -= size;  // the buffer is circular
        const int value = static_cast<int>((staging[p] + bias) & 0xFF);
        high = std::max(high, value);
        low = std::min(low, value);
        p += format.nBlockAlign;
      }
      columns[column][2 * slot] = static_cast<std::uint8_t>(high);
      columns[column][2 * slot + 1] = static_cast<std::uint8_t>(low);
      overallHigh = std::max(overallHigh, high);
      overallLow = std::min(overallLow, low);
    }
  }
  const int below = std::abs(overallLow - 128);
  const int above = std::abs(overallHigh - 128);
  // The smaller swing counts: extremes of 64 and 192 both lie 64 from silence, and the square root
  // of 0.5 gives 70.
  const int level = below > above ? below : above;
  return static_cast<int>(std::sqrt(level / 128.0) * 100);
}

}  // namespace turnova
