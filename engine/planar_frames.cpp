#include "engine/planar_frames.h"

#include "engine/pcm_samples.h"

namespace turnova {

namespace {

// The sample width and the common channel counts are fixed here, so the loops carry no
// decisions of their own.
template <unsigned Bits, unsigned Channels>
void ReadPlanar(const std::uint8_t* frames, std::uint32_t count, unsigned channels, float* left,
                float* right) {
  const unsigned stride = (Channels == 0 ? channels : Channels) * Bits / 8;
  for (std::uint32_t i = 0; i < count; ++i, frames += stride) {
    ReadStereoFrame(frames, Channels == 0 ? channels : Channels, Bits, left[i], right[i]);
  }
}

template <unsigned Bits>
PlanarReader ForChannels(unsigned channels) {
  if (channels == 1) return ReadPlanar<Bits, 1>;
  if (channels == 2) return ReadPlanar<Bits, 2>;
  return ReadPlanar<Bits, 0>;
}

}  // namespace

PlanarReader PlanarReaderFor(const WAVEFORMATEX& format) {
  switch (format.wBitsPerSample) {
    case 8:
      return ForChannels<8>(format.nChannels);
    case 16:
      return ForChannels<16>(format.nChannels);
    case 24:
      return ForChannels<24>(format.nChannels);
    default:
      return ForChannels<32>(format.nChannels);
  }
}

}  // namespace turnova
