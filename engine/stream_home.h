#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace turnova {

class SoftwareMixer;

// Where one output stream is meant to play. A sound server that loses a device moves the
// device's streams onto another one, where they would play on (the headphones in the room, or
// the room in the headphones): a stream found anywhere but on the place it started on is moved,
// and from then on nothing of it is heard and it reports its loss. Both backends keep their
// streams through this: the real one with the places the sound server reports, the virtual one
// with the moves a test makes.
class StreamHome {
 public:
  // The reason a moved stream gives, as the console tells the user.
  static constexpr const char* kMovedReason = "o servidor de som tirou o fluxo do seu dispositivo";

  // Before anyone is told where the stream plays: the place it started on (a sound server's
  // sink, a virtual device).
  void StartedOn(std::uint32_t place) { place_ = place; }
  // Where the stream plays now, from whichever thread learns it: true the first time that is
  // somewhere else, when the caller ends the stream there.
  bool NowOn(std::uint32_t place);
  bool Moved() const { return moved_.load(std::memory_order_relaxed); }
  std::optional<std::string> Failure() const;
  // The audio thread's render: the mixer's frames, or silence once the stream was moved, with
  // the mixer's buffers standing where they were last heard.
  void Render(SoftwareMixer& mixer, void* output, std::uint32_t frames, std::uint8_t silence,
              std::uint32_t blockAlign) const;

 private:
  std::uint32_t place_ = 0;
  std::atomic<bool> moved_{false};
};

// The place each device (by its backend's name; empty for the default device) last started a
// stream on, by the place's name: a device whose place is gone starts no stream until it is
// back, since the sound server would play that stream elsewhere. Main thread only.
class DeviceHomes {
 public:
  void Started(const std::string& device, const std::string& place) { homes_[device] = place; }
  // Whether a stream of `device` may start, `present` telling whether a place of that name is
  // there now (nothing: there is no one to ask, and the stream's own start tells).
  bool MayStart(const std::string& device,
                const std::function<std::optional<bool>(const std::string&)>& present) const;

 private:
  std::map<std::string, std::string> homes_;
};

}  // namespace turnova
