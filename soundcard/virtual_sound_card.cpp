/*
 * Acts out a sound card from in-memory tables. The constructor numbers lines and controls, Open
 * hands out handles, and the calls that take a handle resolve it to a device and then search that
 * device by identifier. Writes, outside changes and the loss of the card only queue notifications
 * in pending_; the callbacks run in Poll. Entries in opened_ are marked closed but not removed, so
 * a handle is not given out twice. While lost_ is set, Open and AuxGetVolume fail.
 */
#include "soundcard/virtual_sound_card.h"

#include <algorithm>

namespace turnova {
namespace {

// Leaves dwDestination and dwSource as the caller set them, since they are the query itself. Both
// name fields get the same name, the short one cut to 15 characters and a zero.
void describe(const VirtualSoundCard::Line& line, MIXERLINE& record) {
  record.dwLineID = line.id;
  record.dwComponentType = line.componentType;
  record.cChannels = 2;
  record.cConnections = static_cast<std::uint32_t>(line.sources.size());
  record.cControls = static_cast<std::uint32_t>(line.controls.size());
  set_name(record.szShortName, line.name.c_str());
  set_name(record.szName, line.name.c_str());
}

// Visits each destination and then its sources, one level deep: sources of a source are not
// reached. The constructor numbers in this order.
template <class Visit>
void forEachLine(std::vector<VirtualSoundCard::Line>& destinations, Visit visit) {
  for (VirtualSoundCard::Line& destination : destinations) {
    visit(destination);
    for (VirtualSoundCard::Line& source : destination.sources) visit(source);
  }
}

}  // namespace

VirtualSoundCard::VirtualSoundCard(std::vector<Device> devices_,
                                   std::vector<std::optional<std::uint32_t>> aux_)
    : aux(std::move(aux_)), devices(std::move(devices_)) {
  for (Device& device : devices) {
    std::uint32_t lineId = 0;
    std::uint32_t controlId = 0;
    forEachLine(device.destinations, [&](Line& line) {
      line.id = lineId++;
      for (Control& control : line.controls) control.id = controlId++;
    });
  }
}

std::uint32_t VirtualSoundCard::MixerCount() { return static_cast<std::uint32_t>(devices.size()); }

MMRESULT VirtualSoundCard::Open(std::uint32_t index, HMIXER& handle, MixerCallback callback) {
  if (index >= devices.size()) return MMSYSERR_BADDEVICEID;
  if (!devices[index].opens || lost_) return MMSYSERR_ERROR;
  opened_.push_back(Opened{index, std::move(callback), true});
  // Taken after the push, so the first handle is 1 and 0 stays invalid. Opening one device twice
  // gives two independent handles.
  handle = opened_.size();
  return MMSYSERR_NOERROR;
}

MMRESULT VirtualSoundCard::Caps(std::uint32_t index, MIXERCAPS& caps) {
  if (index >= devices.size()) return MMSYSERR_BADDEVICEID;
  const Device& device = devices[index];
  caps.wMid = device.manufacturer;
  caps.wPid = device.product;
  caps.vDriverVersion = device.driverVersion;
  set_name(caps.szPname, device.name.c_str());
  caps.cDestinations = static_cast<std::uint32_t>(device.destinations.size());
  return MMSYSERR_NOERROR;
}

// The record is both question and answer: dwDestination, and dwSource for a source query, must be
// set on entry. On failure it is left untouched.
MMRESULT VirtualSoundCard::LineInfo(HMIXER handle, MIXERLINE& line, LineQuery query) {
  Opened* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  std::vector<Line>& destinations = devices[opened->device].destinations;
  if (line.dwDestination >= destinations.size()) return MIXERR_INVALLINE;
  Line* described = &destinations[line.dwDestination];
  if (query == LineQuery::Source) {
    if (line.dwSource >= described->sources.size()) return MIXERR_INVALLINE;
    described = &described->sources[line.dwSource];
  }
  if (!described->describable) return MMSYSERR_ERROR;
  describe(*described, line);
  return MMSYSERR_NOERROR;
}

MMRESULT VirtualSoundCard::LineControls(HMIXER handle, std::uint32_t lineId, std::uint32_t count,
                                        MIXERCONTROL* controls) {
  Opened* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  Line* line = findLine(opened->device, lineId);
  if (line == nullptr) return MIXERR_INVALLINE;
  // The count must equal the line's number of controls, which LineInfo reports in cControls; a
  // smaller or larger one fails instead of filling part of the array.
  if (!line->controlsReadable || count != line->controls.size()) return MMSYSERR_ERROR;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Control& control = line->controls[i];
    MIXERCONTROL& record = controls[i];
    record = MIXERCONTROL{};
    record.dwControlID = control.id;
    record.dwControlType = control.type;
    set_name(record.szShortName, control.name.c_str());
    set_name(record.szName, control.name.c_str());
    // A mute is a 0..1 switch without steps; other types span 0..65535, which makes 65536 steps.
    const bool onOff = control.type == MIXERCONTROL_CONTROLTYPE_MUTE;
    record.Bounds.dwMaximum = onOff ? 1 : 65535;
    record.Metrics.cSteps = onOff ? 0 : 65536;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT VirtualSoundCard::GetControlValue(HMIXER handle, std::uint32_t controlId,
                                           std::uint32_t& value) {
  Opened* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  Control* control = FindControl(opened->device, controlId);
  if (control == nullptr) return MIXERR_INVALCONTROL;
  value = control->value;
  return MMSYSERR_NOERROR;
}

MMRESULT VirtualSoundCard::SetControlValue(HMIXER handle, std::uint32_t controlId,
                                           std::uint32_t value) {
  // Recorded before the checks, so `writes` also holds attempts that fail, such as one on a closed
  // handle.
  writes.push_back(Write{Write::Kind::Control, controlId, value});
  Opened* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  Control* control = FindControl(opened->device, controlId);
  if (control == nullptr) return MIXERR_INVALCONTROL;
  control->value = value;
  // The writer hears of its own change too, as Poll tells the open handles of the device without
  // regard to who wrote.
  pending_.push_back({opened->device, MM_MIXM_CONTROL_CHANGE, controlId});
  return MMSYSERR_NOERROR;
}

MMRESULT VirtualSoundCard::Close(HMIXER handle) {
  Opened* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  // Erasing the entry would shift the later ones and change what their handles refer to.
  opened->open = false;
  opened->callback = nullptr;
  return MMSYSERR_NOERROR;
}

std::uint32_t VirtualSoundCard::AuxCount() { return static_cast<std::uint32_t>(aux.size()); }

// Follows a single step: with 2 mapped to 1 and 1 mapped to 0, device 2 resolves to 1, not to 0.
std::uint32_t VirtualSoundCard::elementOf(std::uint32_t device) const {
  const auto shared = sharedAux.find(device);
  return shared == sharedAux.end() ? device : shared->second;
}

MMRESULT VirtualSoundCard::AuxGetVolume(std::uint32_t device, std::uint32_t& volume) {
  // Logs the number the caller asked for, before sharing is resolved and even when the read fails.
  auxReads.push_back(device);
  if (lost_) return MMSYSERR_ERROR;
  device = elementOf(device);
  if (device >= aux.size() || !aux[device]) return MMSYSERR_BADDEVICEID;
  volume = *aux[device];
  return MMSYSERR_NOERROR;
}

MMRESULT VirtualSoundCard::AuxSetVolume(std::uint32_t device, std::uint32_t volume) {
  // The log keeps the caller's number while the volume and the notification use the element's:
  // with device 1 shared onto 0, a write to 1 is logged as 1 and notified as 0.
  writes.push_back(Write{Write::Kind::Aux, device, volume});
  device = elementOf(device);
  if (device >= aux.size() || !aux[device]) return MMSYSERR_BADDEVICEID;
  aux[device] = volume;
  // The auxiliary volumes are lines of the first device.
  pending_.push_back({0, MM_MIXM_CONTROL_CHANGE, device});
  return MMSYSERR_NOERROR;
}

// Throws std::out_of_range for a number beyond the table. A volume that was absent becomes present
// and answers from then on. Nothing is added to `writes`.
void VirtualSoundCard::ChangeAuxFromOutside(std::uint32_t device, std::uint32_t volume) {
  device = elementOf(device);
  aux.at(device) = volume;
  pending_.push_back({0, MM_MIXM_CONTROL_CHANGE, device});
}

// The control must exist on the device, because the result of FindControl is dereferenced
// directly.
void VirtualSoundCard::ChangeControlFromOutside(std::uint32_t device, std::uint32_t controlId,
                                                std::uint32_t value) {
  FindControl(device, controlId)->value = value;
  pending_.push_back({device, MM_MIXM_CONTROL_CHANGE, controlId});
}

// Null when no control matches; an unknown device throws. The pointer leads into `devices` and
// lasts only as long as the vectors holding the control are not changed.
VirtualSoundCard::Control* VirtualSoundCard::FindControl(std::uint32_t device,
                                                         std::uint32_t controlId) {
  Control* found = nullptr;
  forEachLine(devices.at(device).destinations, [&](Line& line) {
    for (Control& control : line.controls) {
      if (control.id == controlId) found = &control;
    }
  });
  return found;
}

std::size_t VirtualSoundCard::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(opened_.begin(), opened_.end(), [](const Opened& o) { return o.open; }));
}

// Null for 0, for a handle not yet given out and for a closed one. The pointer must not be kept
// across an Open, which may move the storage of opened_.
VirtualSoundCard::Opened* VirtualSoundCard::find(HMIXER handle) {
  if (handle == 0 || handle > opened_.size() || !opened_[handle - 1].open) return nullptr;
  return &opened_[handle - 1];
}

VirtualSoundCard::Line* VirtualSoundCard::findLine(std::uint32_t device, std::uint32_t lineId) {
  Line* found = nullptr;
  forEachLine(devices.at(device).destinations, [&](Line& line) {
    if (line.id == lineId) found = &line;
  });
  return found;
}

void VirtualSoundCard::LoseFromOutside() {
  lost_ = true;
  std::vector<std::uint32_t> told;
  for (const Opened& opened : opened_) {
    // One notification for each device is enough, as Poll passes it to each open handle. Queued
    // once per handle, two handles on one device would each hear of the loss twice.
    if (!opened.open || std::find(told.begin(), told.end(), opened.device) != told.end()) continue;
    told.push_back(opened.device);
    pending_.push_back({opened.device, kMixerDeviceLost, 0});
  }
}

void VirtualSoundCard::Poll() {
  std::vector<Notification> delivered;
  // The queue is emptied first, so changes made by a callback wait for the next Poll instead of
  // growing the list being walked.
  delivered.swap(pending_);
  for (const Notification& notification : delivered) {
    for (std::size_t i = 0; i < opened_.size(); ++i) {
      // A callback may open or close devices; look each entry up again.
      if (opened_[i].open && opened_[i].device == notification.device && opened_[i].callback) {
        // Called through a copy: the callback may close its own handle, which clears the stored
        // function, or open a device, which may move the entry while the call is running.
        MixerCallback callback = opened_[i].callback;
        callback(notification.message, i + 1, notification.id);
      }
    }
  }
}

}  // namespace turnova
