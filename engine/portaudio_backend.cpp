#include "engine/portaudio_backend.h"

#include <portaudio.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/desktop_realtime.h"
#include "engine/pulse_watch.h"
#include "engine/quiet_sound_libraries.h"
#include "engine/software_mixer.h"
#include "engine/stream_home.h"
#include "engine/underrun_count.h"

namespace turnova {

namespace {

// The name the default device is listed with.
constexpr const char* kDefaultDeviceName = "Primary Sound Driver";

// The output devices of the default host API (ALSA on Linux), in its order.
std::vector<PaDeviceIndex> OutputDevices() {
  std::vector<PaDeviceIndex> devices;
  const PaHostApiIndex api = Pa_GetDefaultHostApi();
  const PaHostApiInfo* info = Pa_GetHostApiInfo(api);
  if (info == nullptr) return devices;
  for (int i = 0; i < info->deviceCount; ++i) {
    const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(api, i);
    const PaDeviceInfo* device = Pa_GetDeviceInfo(index);
    if (device != nullptr && device->maxOutputChannels > 0) devices.push_back(index);
  }
  return devices;
}

PaDeviceIndex FindDevice(const std::optional<std::string>& id) {
  if (!id) return Pa_GetDefaultOutputDevice();
  for (const PaDeviceIndex index : OutputDevices()) {
    if (*id == Pa_GetDeviceInfo(index)->name) return index;
  }
  return paNoDevice;
}

// The ALSA device PortAudio opens for one of its devices: a card's device is listed as
// "Card: Device (hw:N,M)", any other by the name of its ALSA device (pulse, default, dmix, ...).
std::string AlsaDeviceName(const std::string& portAudioName) {
  const std::size_t open = portAudioName.rfind(" (hw:");
  if (open == std::string::npos || portAudioName.back() != ')') return portAudioName;
  return portAudioName.substr(open + 2, portAudioName.size() - open - 3);
}

HRESULT ResultOf(PaError error) {
  switch (error) {
    case paNoError:
      return DS_OK;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
      return DSERR_BADFORMAT;
    case paDeviceUnavailable:
      return DSERR_ALLOCATED;
    case paInvalidDevice:
      return DSERR_NODRIVER;
    case paInsufficientMemory:
      return DSERR_OUTOFMEMORY;
    default:
      return DSERR_GENERIC;
  }
}

PaSampleFormat SampleFormat(unsigned bits) {
  switch (bits) {
    case 8:
      return paUInt8;
    case 16:
      return paInt16;
    case 24:
      return paInt24;
    default:
      return paInt32;
  }
}

PaStreamParameters OutputParameters(PaDeviceIndex device, const WAVEFORMATEX& format) {
  PaStreamParameters parameters{};
  parameters.device = device;
  parameters.channelCount = format.nChannels;
  parameters.sampleFormat = SampleFormat(format.wBitsPerSample);
  parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighOutputLatency;
  return parameters;
}

// A stream whose callback has not come for this long while it should run has lost its device.
constexpr std::int64_t kSilentCallbackMs = 1000;
// A stream opened on a sound server that has just come back may wait longer than that for its
// first periods; the silent-callback rule holds once it has been running this long.
constexpr std::int64_t kSettleMs = 3000;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the audio thread publishes for the main thread's checks: only atomics pass between them.
struct StreamWatch {
  StreamWatch(SoftwareMixer& m, const WAVEFORMATEX& format)
      : mixer(m), silence(format.wBitsPerSample == 8 ? 0x80 : 0), blockAlign(format.nBlockAlign) {}
  SoftwareMixer& mixer;
  const std::uint8_t silence;
  const std::uint32_t blockAlign;
  // Where the sound server plays the stream: once it is moved off its device and ended there,
  // what the mixer holds waits where it was last heard, and nothing more goes out.
  StreamHome home;
  const std::int64_t startedMs = SteadyMs();
  std::atomic<std::int64_t> lastCallbackMs{startedMs};
  std::atomic<bool> finished{false};
  std::atomic<std::uint64_t> underruns{0};
  // Set just before the stream starts, then the audio thread's own.
  std::optional<UnderrunCount> underrunCount;
  std::uint32_t rate = 0;
  // The real-time priority the audio thread asks for, or 0 for none.
  int priority = 0;
  // The audio thread, once the system has refused it real-time scheduling (the desktop's
  // service is asked then, off the audio thread); -1 once the stream closes.
  std::atomic<pid_t> refusedThread{0};
  // The audio thread's own.
  std::int64_t previousCallbackMs = 0;
};

// The real-time priority for the audio thread: a little above the least, so the system's own
// real-time work keeps its place.
int AudioThreadPriority() {
  const int least = sched_get_priority_min(SCHED_FIFO);
  return least < 0 ? 0 : least + 10;
}

int Render(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
           PaStreamCallbackFlags flags, void* user) {
  auto* watch = static_cast<StreamWatch*>(user);
  const std::int64_t now = SteadyMs();
  if (watch->previousCallbackMs == 0) {
    // Once, on the stream's first callback: real-time scheduling where the system grants it,
    // otherwise the stream's asker takes the thread to the desktop's service.
    if (watch->priority > 0) {
      const sched_param parameter{watch->priority};
      if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) != 0) {
        watch->refusedThread.store(gettid());
        watch->refusedThread.notify_one();
      }
    }
  }
  // The host's word for what the device still holds ahead of these frames, when it has one.
  std::optional<double> queuedMs;
  if (time != nullptr && time->outputBufferDacTime > 0 && time->currentTime > 0) {
    queuedMs = (time->outputBufferDacTime - time->currentTime) * 1000;
  }
  if (watch->underrunCount->Callback(now, frames, watch->rate, queuedMs,
                                     (flags & paOutputUnderflow) != 0)) {
    watch->underruns.fetch_add(1, std::memory_order_relaxed);
  }
  watch->previousCallbackMs = now;
  watch->lastCallbackMs.store(now, std::memory_order_relaxed);
  watch->home.Render(watch->mixer, output, static_cast<std::uint32_t>(frames), watch->silence,
                     watch->blockAlign);
  return paContinue;
}

void Finished(void* user) { static_cast<StreamWatch*>(user)->finished.store(true); }

// Waits for the audio thread's word that the system refused it real-time scheduling, and then
// asks the desktop's service for it.
void AskForRealtime(StreamWatch* watch) {
  watch->refusedThread.wait(0);
  const pid_t thread = watch->refusedThread.load();
  if (thread > 0) AskDesktopForRealtime(thread, watch->priority);
}

class PortAudioStream : public SoundStream {
 public:
  PortAudioStream(PaStream* stream, std::unique_ptr<StreamWatch> watch, PulseWatch* pulse,
                  std::optional<std::uint32_t> pulseStream)
      : stream_(stream),
        watch_(std::move(watch)),
        pulse_(pulse),
        pulseStream_(pulseStream),
        asker_(AskForRealtime, watch_.get()) {}
  ~PortAudioStream() override {
    if (pulseStream_) pulse_->Forget(*pulseStream_);
    // A stream that lost its device has nothing left to play out, and waiting for it to drain
    // could wait on a device that never answers.
    if (failure_) {
      Pa_AbortStream(stream_);
    } else {
      Pa_StopStream(stream_);
    }
    Pa_CloseStream(stream_);
    // No callback comes any more: an asker still waiting for one ends (the member joins it).
    pid_t waiting = 0;
    watch_->refusedThread.compare_exchange_strong(waiting, -1);
    watch_->refusedThread.notify_one();
  }

  std::uint64_t Underruns() const override {
    return watch_->underruns.load(std::memory_order_relaxed);
  }

  std::optional<std::string> Failure() override {
    // The user reads these, in the console's language; the sound libraries' own words (in
    // English, and the host's last error may belong to another call) stay out of them.
    if (failure_) return failure_;
    if ((failure_ = watch_->home.Failure())) return failure_;
    const PaError active = Pa_IsStreamActive(stream_);
    if (active < 0) {
      failure_ = "o fluxo de saída falhou";
    } else if (active == 0 || watch_->finished.load()) {
      failure_ = "o fluxo de saída terminou";
    } else if (SteadyMs() - startedMs_ > kSettleMs &&
               SteadyMs() - watch_->lastCallbackMs.load(std::memory_order_relaxed) >
                   kSilentCallbackMs) {
      failure_ = "o dispositivo não pede som há mais de um segundo";
    }
    return failure_;
  }

 private:
  PaStream* stream_;
  std::unique_ptr<StreamWatch> watch_;
  PulseWatch* pulse_;
  std::optional<std::uint32_t> pulseStream_;
  std::optional<std::string> failure_;
  const std::int64_t startedMs_ = SteadyMs();
  std::jthread asker_;
};

}  // namespace

PortAudioBackend::PortAudioBackend() {
  QuietSoundLibraries();
  linked_ = Pa_Initialize() == paNoError;
  if (linked_) pulse_ = std::make_unique<PulseWatch>();
}

PortAudioBackend::~PortAudioBackend() {
  if (linked_) Pa_Terminate();
}

HRESULT PortAudioBackend::EnumerateDevices(std::vector<SoundDeviceInfo>& devices) {
  if (!linked_) return DS_OK;
  const PaDeviceIndex defaultDevice = Pa_GetDefaultOutputDevice();
  if (defaultDevice != paNoDevice) {
    const PaHostApiInfo* api = Pa_GetHostApiInfo(Pa_GetDeviceInfo(defaultDevice)->hostApi);
    devices.push_back({std::nullopt, kDefaultDeviceName, api != nullptr ? api->name : ""});
  }
  for (const PaDeviceIndex index : OutputDevices()) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    const bool alsa = api != nullptr && api->type == paALSA;
    devices.push_back({std::string(info->name), info->name, api != nullptr ? api->name : "",
                       alsa ? AlsaDeviceName(info->name) : std::string()});
  }
  return DS_OK;
}

HRESULT PortAudioBackend::CheckDevice(const std::optional<std::string>& id) {
  if (!linked_) return DSERR_NODRIVER;
  return FindDevice(id) == paNoDevice ? DSERR_NODRIVER : DS_OK;
}

HRESULT PortAudioBackend::ProbeDevice(const std::optional<std::string>& id,
                                      const WAVEFORMATEX& format) {
  if (!linked_) return DSERR_NODRIVER;
  const PaDeviceIndex device = FindDevice(id);
  if (device == paNoDevice || !pulse_->SinkPresent(id.value_or(""))) return DSERR_NODRIVER;
  // On ALSA this opens the device and closes it again, without a stream.
  const PaStreamParameters parameters = OutputParameters(device, format);
  return ResultOf(Pa_IsFormatSupported(nullptr, &parameters, format.nSamplesPerSec));
}

HRESULT PortAudioBackend::StartStream(const std::optional<std::string>& id,
                                      const WAVEFORMATEX& format, SoftwareMixer& mixer,
                                      std::unique_ptr<SoundStream>& stream) {
  const PaDeviceIndex device = FindDevice(id);
  // A device whose sink went away waits for it: the server would play it elsewhere.
  if (device == paNoDevice || !pulse_->SinkPresent(id.value_or(""))) return DSERR_NODRIVER;
  const PaStreamParameters parameters = OutputParameters(device, format);
  PaStream* handle = nullptr;
  auto watch = std::make_unique<StreamWatch>(mixer, format);
  const PulseWatch::Streams before = pulse_->OurStreams();
  PaError error = Pa_OpenStream(&handle, nullptr, &parameters, format.nSamplesPerSec,
                                paFramesPerBufferUnspecified, paNoFlag, &Render, watch.get());
  if (error != paNoError) return ResultOf(error);
  const PaStreamInfo* info = Pa_GetStreamInfo(handle);
  // A buffer reported shorter than a few milliseconds is not trusted for the underrun rule.
  const std::int64_t bufferMs = std::max<std::int64_t>(
      5, info != nullptr ? static_cast<std::int64_t>(info->outputLatency * 1000) : 0);
  watch->rate = format.nSamplesPerSec;
  watch->priority = AudioThreadPriority();
  error = Pa_SetStreamFinishedCallback(handle, &Finished);
  if (error == paNoError) {
    watch->underrunCount.emplace(SteadyMs(), bufferMs);
    error = Pa_StartStream(handle);
  }
  if (error != paNoError) {
    Pa_CloseStream(handle);
    return ResultOf(error);
  }
  const std::optional<std::uint32_t> pulseStream =
      pulse_->Watch(id.value_or(""), before, watch->home);
  stream = std::make_unique<PortAudioStream>(handle, std::move(watch), pulse_.get(), pulseStream);
  return DS_OK;
}

}  // namespace turnova
