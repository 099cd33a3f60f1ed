#include "engine/portaudio_backend.h"

#include <portaudio.h>

#include <string>

#include "engine/quiet_sound_libraries.h"
#include "engine/software_mixer.h"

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

int Render(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
           PaStreamCallbackFlags, void* mixer) {
  static_cast<SoftwareMixer*>(mixer)->Render(output, static_cast<std::uint32_t>(frames));
  return paContinue;
}

class PortAudioStream : public SoundStream {
 public:
  explicit PortAudioStream(PaStream* stream) : stream_(stream) {}
  ~PortAudioStream() override {
    Pa_StopStream(stream_);
    Pa_CloseStream(stream_);
  }

 private:
  PaStream* stream_;
};

}  // namespace

PortAudioBackend::PortAudioBackend() {
  QuietSoundLibraries();
  linked_ = Pa_Initialize() == paNoError;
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

HRESULT PortAudioBackend::StartStream(const std::optional<std::string>& id,
                                      const WAVEFORMATEX& format, SoftwareMixer& mixer,
                                      std::unique_ptr<SoundStream>& stream) {
  const PaDeviceIndex device = FindDevice(id);
  if (device == paNoDevice) return DSERR_NODRIVER;
  PaStreamParameters parameters{};
  parameters.device = device;
  parameters.channelCount = format.nChannels;
  parameters.sampleFormat = SampleFormat(format.wBitsPerSample);
  parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighOutputLatency;
  PaStream* handle = nullptr;
  PaError error = Pa_OpenStream(&handle, nullptr, &parameters, format.nSamplesPerSec,
                                paFramesPerBufferUnspecified, paNoFlag, &Render, &mixer);
  if (error != paNoError) return ResultOf(error);
  error = Pa_StartStream(handle);
  if (error != paNoError) {
    Pa_CloseStream(handle);
    return ResultOf(error);
  }
  stream = std::make_unique<PortAudioStream>(handle);
  return DS_OK;
}

}  // namespace turnova
