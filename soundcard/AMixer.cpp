/*
 * Builds an object tree of a sound card's mixer: its destinations, the source connections of each,
 * and the controls of both. TAudioMixer opens a device through CardBackend, reads its capabilities
 * and then builds the tree, whose constructors query the card line by line. The lists hold untyped
 * pointers, and OnFree decides whether a list deletes its items. Messages from the card come back
 * through MixerWndProc to the event handlers.
 */
#include "soundcard/AMixer.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace turnova {

TPointerList::~TPointerList() { Clear(); }

int TPointerList::Add(void* item) {
  items_.push_back(item);
  return Count() - 1;
}

// The typed Items methods dereference what this returns, so a bad index has to throw here rather
// than give null.
void* TPointerList::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  return items_[static_cast<std::size_t>(index)];
}

void TPointerList::Clear() {
  // Items freed by OnFree are off the list before anything else can see it.
  std::vector<void*> items;
  items.swap(items_);
  // Without OnFree the pointers are just dropped. TMixerControls relies on that: its items point
  // into Block, which frees them as one array.
  if (OnFree) {
    for (void* item : items) OnFree(item);
  }
}

// The array gets its full size before the card fills it in one call, so the pointers kept in the
// list stay valid as long as Block does. A failed query leaves the list empty.
TMixerControls::TMixerControls(TAudioMixer& mixer, const MIXERLINE& line)
    : Block(std::make_unique<MIXERCONTROL[]>(line.cControls)) {
  if (line.cControls == 0) return;
  if (mixer.Card().LineControls(mixer.MixerHandle(), line.dwLineID, line.cControls, Block.get()) !=
      MMSYSERR_NOERROR) {
    return;
  }
  for (std::uint32_t i = 0; i < line.cControls; ++i) list_.Add(&Block[i]);
}

const MIXERCONTROL& TMixerControls::Items(int index) const {
  return *static_cast<const MIXERCONTROL*>(list_.Items(index));
}

// Members are initialised in the order the class declares them, so LineInfo must be declared
// before Controls, which reads it.
TMixerConnection::TMixerConnection(TAudioMixer& mixer, const MIXERLINE& line)
    : Mixer(mixer), LineInfo(line), Controls(mixer, LineInfo) {}

TMixerConnections::TMixerConnections(TAudioMixer& mixer, const MIXERLINE& destination)
    : Mixer(mixer) {
  // The list owns its connections; the cast must name the type that was added, since deleting a
  // void pointer is undefined.
  list_.OnFree = [](void* item) { delete static_cast<TMixerConnection*>(item); };
  for (std::uint32_t source = 0; source < destination.cConnections; ++source) {
    MIXERLINE line;
    line.dwDestination = destination.dwDestination;
    line.dwSource = source;
    if (mixer.Card().LineInfo(mixer.MixerHandle(), line, LineQuery::Source) != MMSYSERR_NOERROR) {
      // A line the card cannot describe is skipped, so list indexes can differ from dwSource: if
      // source 1 of three fails, index 1 holds source 2.
      continue;
    }
    auto connection = std::make_unique<TMixerConnection>(mixer, line);
    list_.Add(connection.release());
  }
}

TMixerConnection& TMixerConnections::Items(int index) const {
  return *static_cast<TMixerConnection*>(list_.Items(index));
}

// LineInfo must be declared before Connections here, for the same reason as in TMixerConnection.
TMixerDestination::TMixerDestination(TAudioMixer& mixer, const MIXERLINE& line)
    : Mixer(mixer), LineInfo(line), Connections(mixer, LineInfo), Controls(mixer, line) {}

TMixerDestinations::TMixerDestinations(TAudioMixer& mixer) {
  list_.OnFree = [](void* item) { delete static_cast<TMixerDestination*>(item); };
  for (int destination = 0; destination < mixer.NumberOfLine(); ++destination) {
    MIXERLINE line;
    line.dwDestination = static_cast<std::uint32_t>(destination);
    if (mixer.Card().LineInfo(mixer.MixerHandle(), line, LineQuery::Destination) !=
        MMSYSERR_NOERROR) {
      continue;
    }
    auto built = std::make_unique<TMixerDestination>(mixer, line);
    list_.Add(built.release());
  }
}

TMixerDestination& TMixerDestinations::Items(int index) const {
  return *static_cast<TMixerDestination*>(list_.Items(index));
}

TAudioMixer::TAudioMixer(CardBackend& card) : card_(card) {
  MixerCount_ = card_.MixerCount();
  // Set before SetMixerId runs, because CloseMixer takes an id of 0 or more for an open device.
  MixerId_ = -1;
  SetMixerId(0);
}

TAudioMixer::~TAudioMixer() { CloseMixer(); }

// An index past the end picks the last device: with two devices, 5 becomes 1. A negative index
// only closes the current device, and without devices the call does nothing. When opening fails
// the former device is already closed and MixerId_ stays -1.
void TAudioMixer::SetMixerId(int index) {
  if (MixerCount_ == 0) return;
  if (index >= static_cast<int>(MixerCount_)) index = static_cast<int>(MixerCount_) - 1;
  CloseMixer();
  if (index < 0) return;
  HMIXER handle = 0;
  // The callback captures this, so the device has to be closed before the mixer goes, which the
  // destructor does.
  if (card_.Open(static_cast<std::uint32_t>(index), handle,
                 [this](std::uint32_t message, HMIXER from, std::uint32_t id) {
                   MixerWndProc(message, from, id);
                 }) != MMSYSERR_NOERROR) {
    return;
  }
  MixerHandle_ = handle;
  MixerId_ = index;
  // Cleared first, so values of the device opened before do not linger.
  Caps = MIXERCAPS{};
  card_.Caps(static_cast<std::uint32_t>(index), Caps);
  Manufacturer_ =
      Caps.wMid == 1 ? std::string("Microsoft") : std::to_string(Caps.wMid) + " = Unknown";
  DriverVersion_ = Caps.vDriverVersion;
  ProductId_ = Caps.wPid;
  // The length is bounded by the array, as a name that fills it may have no terminator.
  ProductName_ = std::string(Caps.szPname, strnlen(Caps.szPname, sizeof Caps.szPname));
  NumberOfLine_ = static_cast<int>(Caps.cDestinations);
  // Built last: the tree's constructors ask this mixer for its handle and its number of lines.
  Destinations_ = std::make_unique<TMixerDestinations>(*this);
}

// References obtained from the tree dangle after this, so callers must fetch lines and controls
// again once SetMixerId has switched devices.
void TAudioMixer::CloseMixer() {
  if (MixerId_ >= 0) {
    card_.Close(MixerHandle_);
    MixerId_ = -1;
  }
  Destinations_.reset();
}

void TAudioMixer::MixerWndProc(std::uint32_t message, HMIXER handle, std::uint32_t id) {
  const TMixerChange* event = message == MM_MIXM_LINE_CHANGE      ? &OnLineChange
                              : message == MM_MIXM_CONTROL_CHANGE ? &OnControlChange
                              : message == kMixerDeviceLost       ? &OnDeviceLost
                                                                  : nullptr;
  // Other messages, and events with no handler set, are dropped.
  if (event != nullptr && *event) (*event)(this, handle, static_cast<int>(id));
}

}  // namespace turnova
