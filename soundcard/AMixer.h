#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "soundcard/card_backend.h"

namespace turnova {

// A list of untyped pointers. Clearing it (and so destroying it) runs OnFree once for each
// item, in index order.
class TPointerList {
 public:
  TPointerList() = default;
  TPointerList(const TPointerList&) = delete;
  TPointerList& operator=(const TPointerList&) = delete;
  ~TPointerList();

  int Add(void* item);
  // Raises std::out_of_range for an index outside 0 .. Count() - 1.
  void* Items(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear();

  std::function<void(void* item)> OnFree;

 private:
  std::vector<void*> items_;
};

class TAudioMixer;

// The controls of one line, in the device's order.
class TMixerControls {
 public:
  TMixerControls(TAudioMixer& mixer, const MIXERLINE& line);

  const MIXERCONTROL& Items(int index) const;
  int Count() const { return list_.Count(); }

 private:
  std::unique_ptr<MIXERCONTROL[]> Block;
  TPointerList list_;
};

// A source line connected to a destination.
class TMixerConnection {
 public:
  TMixerConnection(TAudioMixer& mixer, const MIXERLINE& line);

  TAudioMixer& Mixer;
  const MIXERLINE LineInfo;
  TMixerControls Controls;
};

// The sources of one destination that the device described.
class TMixerConnections {
 public:
  TMixerConnections(TAudioMixer& mixer, const MIXERLINE& destination);

  TMixerConnection& Items(int index) const;
  int Count() const { return list_.Count(); }

  TAudioMixer& Mixer;

 private:
  TPointerList list_;
};

// A destination line with its own controls and its sources.
class TMixerDestination {
 public:
  TMixerDestination(TAudioMixer& mixer, const MIXERLINE& line);

  TAudioMixer& Mixer;
  const MIXERLINE LineInfo;
  // Declared in the order they go: the controls first, then the connections.
  TMixerConnections Connections;
  TMixerControls Controls;
};

// The destinations of the open device that it described.
class TMixerDestinations {
 public:
  explicit TMixerDestinations(TAudioMixer& mixer);

  TMixerDestination& Items(int index) const;
  int Count() const { return list_.Count(); }

 private:
  TPointerList list_;
};

// Sender, the device's handle and the line or control that changed.
using TMixerChange = std::function<void(TAudioMixer* Sender, std::uintptr_t MixerH, int ID)>;

// One mixer device of the sound card described as a tree of destinations, their sources and
// every line's controls. Built once when the device opens; it never reads or writes a value.
class TAudioMixer {
 public:
  // Opens mixer device 0 when the card has one.
  explicit TAudioMixer(CardBackend& card);
  TAudioMixer(const TAudioMixer&) = delete;
  TAudioMixer& operator=(const TAudioMixer&) = delete;
  ~TAudioMixer();

  // Absent while no device is open.
  TMixerDestinations* Destinations() const { return Destinations_.get(); }
  std::uint32_t MixerCount() const { return MixerCount_; }
  HMIXER MixerHandle() const { return MixerHandle_; }
  int MixerId() const { return MixerId_; }
  // Reopens the model on device `index` (the last one when past it; none when negative).
  void SetMixerId(int index);

  std::uint32_t DriverVersion() const { return DriverVersion_; }
  std::uint16_t ProductId() const { return ProductId_; }
  int NumberOfLine() const { return NumberOfLine_; }
  const std::string& Manufacturer() const { return Manufacturer_; }
  const std::string& ProductName() const { return ProductName_; }
  CardBackend& Card() const { return card_; }

  TMixerChange OnLineChange;
  TMixerChange OnControlChange;
  // The card can no longer be reached; the mixer must be opened again once it is back.
  TMixerChange OnDeviceLost;

  // Where the open device's notifications arrive.
  void MixerWndProc(std::uint32_t message, HMIXER handle, std::uint32_t id);

 private:
  void CloseMixer();

  CardBackend& card_;
  std::unique_ptr<TMixerDestinations> Destinations_;
  std::uint32_t MixerCount_ = 0;
  HMIXER MixerHandle_ = 0;
  int MixerId_ = -1;
  MIXERCAPS Caps{};
  std::uint32_t DriverVersion_ = 0;
  std::uint16_t ProductId_ = 0;
  int NumberOfLine_ = 0;
  std::string Manufacturer_;
  std::string ProductName_;
};

}  // namespace turnova
