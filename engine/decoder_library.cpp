#include <mpg123.h>
#include <sndfile.h>

#include "engine/audioio.h"

namespace turnova {

namespace {

bool decodersReady = false;

}  // namespace

void InitializeDecoders() {
  // libsndfile needs no start-up; libmpg123 does on older releases and accepts the call on newer.
  decodersReady = mpg123_init() == MPG123_OK && sf_version_string() != nullptr;
}

void ReleaseDecoders() {
  if (!decodersReady) return;
  decodersReady = false;
  mpg123_exit();
}

bool DecodersAvailable() { return decodersReady; }

}  // namespace turnova
