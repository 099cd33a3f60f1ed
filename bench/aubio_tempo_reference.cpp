#include "bench/aubio_tempo_reference.h"

#include <aubio/aubio.h>

namespace turnova::bench {

namespace {
constexpr uint_t kWindow = 1024;
constexpr uint_t kHop = 512;
}  // namespace

struct AubioTempoReference::State {
  aubio_tempo_t* tempo;
  fvec_t* input;
  fvec_t* output;
  uint_t filled = 0;
};

AubioTempoReference::AubioTempoReference(double rate) : state_(std::make_unique<State>()) {
  state_->tempo = new_aubio_tempo("default", kWindow, kHop, static_cast<uint_t>(rate));
  state_->input = new_fvec(kHop);
  state_->output = new_fvec(2);
}

AubioTempoReference::~AubioTempoReference() {
  del_aubio_tempo(state_->tempo);
  del_fvec(state_->input);
  del_fvec(state_->output);
}

void AubioTempoReference::Feed(const float* mono, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    state_->input->data[state_->filled++] = mono[i];
    if (state_->filled < kHop) continue;
    state_->filled = 0;
    aubio_tempo_do(state_->tempo, state_->input, state_->output);
    if (state_->output->data[0] != 0) beats_.push_back(aubio_tempo_get_last_s(state_->tempo));
  }
}

double AubioTempoReference::Bpm() const { return aubio_tempo_get_bpm(state_->tempo); }

}  // namespace turnova::bench
