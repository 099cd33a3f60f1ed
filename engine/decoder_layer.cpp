/*
 * Holds one process-wide hook, built on first use, through which Layered passes each decoder it is
 * given; an empty hook returns the decoder unchanged.
 */
#include "engine/audio_decoder.h"

#include <utility>

namespace turnova {

namespace {

DecoderLayer& layer() {
  static DecoderLayer current;
  return current;
}

}  // namespace

void SetDecoderLayer(DecoderLayer wanted) { layer() = std::move(wanted); }

std::unique_ptr<AudioDecoder> Layered(std::unique_ptr<AudioDecoder> decoder,
                                      const std::string& fileName) {
  return layer() ? layer()(std::move(decoder), fileName) : std::move(decoder);
}

}  // namespace turnova
