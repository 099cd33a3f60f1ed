/*
 * Presents ALSA simple mixer elements as a Windows-style mixer device with numbered lines and
 * controls, plus seven auxiliary volumes chosen by role. The device list is built once on first
 * use; opening an entry loads its mixer, turns its elements into line and control tables, then
 * hooks up change events. Those table positions are the ids that queries accept and notifications
 * carry, so they must stay fixed while the device is open. Socket notifiers on the Qt event loop
 * drive alsa-lib's event handling, which calls back into the open device and from there to its
 * owner. The auxiliary calls share the first device's open mixer while it is being watched, and
 * otherwise use a separate connection kept in aux_.
 */
#include "soundcard/alsa_card_backend.h"

#include <alsa/asoundlib.h>

#include <strings.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "soundcard/mixer_device_order.h"
#include "soundcard/volume_words.h"

namespace turnova {
namespace {

// The auxiliary device numbers by role, with the element names that play each role; the
// master (5) is the card's main playback element.
constexpr std::uint32_t kAuxCount = 7;
constexpr std::uint32_t kAuxMaster = 5;

// Ties the component type reported for a line to the element names that mean it. Unused name slots
// are null, so a loop over names must test for null before comparing.
struct Role {
  std::uint32_t component;
  std::array<const char*, 3> names;
};
// The position in this table is the auxiliary device number, so reordering rows changes which
// volume a caller reaches.
constexpr std::array<Role, kAuxCount> kRoles = {{
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {"PCM", "Wave", nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, {"Synth", "MIDI", nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, {"CD", nullptr, nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_LINE, {"Line", nullptr, nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, {"Mic", nullptr, nullptr}},
    {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {"Master", nullptr, nullptr}},
    {MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, {"PC Speaker", "Beep", "PC Beep"}},
}};

// Matches the whole name without regard to case: "pcm" matches "PCM", but "PCM 2" does not.
bool named(snd_mixer_elem_t* element, const char* name) {
  return strcasecmp(snd_mixer_selem_get_name(element), name) == 0;
}

// The length test comes first because the comparison starts at length - suffixLength. For "CD" and
// "Treble" that would be 2 - 6, a pointer before the string.
bool endsWith(snd_mixer_elem_t* element, const char* suffix) {
  const std::size_t length = std::strlen(snd_mixer_selem_get_name(element));
  const std::size_t suffixLength = std::strlen(suffix);
  return length >= suffixLength &&
         strcasecmp(snd_mixer_selem_get_name(element) + length - suffixLength, suffix) == 0;
}

// Returns 0 for an element that is not a tone control, which plays() and build() rely on. The
// suffix match also accepts names with a prefix, such as "Front Bass".
std::uint32_t toneType(snd_mixer_elem_t* element) {
  if (!snd_mixer_selem_has_playback_volume(element)) return 0;
  if (endsWith(element, "Bass")) return MIXERCONTROL_CONTROLTYPE_BASS;
  if (endsWith(element, "Treble")) return MIXERCONTROL_CONTROLTYPE_TREBLE;
  return 0;
}

// A switch alone is enough, so a mute-only element still becomes a source line. Tone elements are
// left out because build() attaches them to the destination as controls; they would otherwise
// appear as sources too.
bool plays(snd_mixer_elem_t* element) {
  return toneType(element) == 0 && (snd_mixer_selem_has_playback_volume(element) ||
                                    snd_mixer_selem_has_playback_switch(element));
}

// The card's main playback element: "Master", else the first with a playback volume.
snd_mixer_elem_t* mainElement(snd_mixer_t* mixer) {
  // Remembers the fallback while the search goes on, since "Master" may come after other playable
  // elements.
  snd_mixer_elem_t* first = nullptr;
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr;
       e = snd_mixer_elem_next(e)) {
    if (!plays(e) || !snd_mixer_selem_has_playback_volume(e)) continue;
    if (named(e, "Master")) return e;
    if (first == nullptr) first = e;
  }
  return first;
}

// The mixer's element order decides between alternatives, not the order of names in the role: if
// "Wave" is listed before "PCM", device 0 is "Wave". Null means that the card has nothing for the
// role.
snd_mixer_elem_t* roleElement(snd_mixer_t* mixer, std::uint32_t device) {
  if (device >= kAuxCount) return nullptr;
  if (device == kAuxMaster) return mainElement(mixer);
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr;
       e = snd_mixer_elem_next(e)) {
    if (!plays(e) || !snd_mixer_selem_has_playback_volume(e)) continue;
    for (const char* name : kRoles[device].names) {
      if (name != nullptr && named(e, name)) return e;
    }
  }
  return nullptr;
}

// The reverse of roleElement(), used to label source lines. The master row is skipped so that a
// source is never labelled as the speakers destination.
std::uint32_t componentOf(snd_mixer_elem_t* element) {
  for (std::uint32_t device = 0; device < kAuxCount; ++device) {
    if (device == kAuxMaster) continue;
    for (const char* name : kRoles[device].names) {
      if (name != nullptr && named(element, name)) return kRoles[device].component;
    }
  }
  return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

// Opens the simple mixer of a control device; null when it has none.
snd_mixer_t* openMixer(const std::string& name) {
  // The caller owns the returned mixer and must close it. Once snd_mixer_open() has succeeded,
  // each later failure has to close the handle here, as the caller receives only null.
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer, name.c_str()) < 0 ||
      snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  return mixer;
}

// The card a control device is the hardware of; -1 for a plugin (a sound server's).
int cardOf(snd_ctl_t* ctl) {
  // A failed card query also gives -1, so the caller cannot tell it from a plugin.
  if (snd_ctl_type(ctl) != SND_CTL_TYPE_HW) return -1;
  snd_ctl_card_info_t* info = nullptr;
  snd_ctl_card_info_alloca(&info);
  return snd_ctl_card_info(ctl, info) < 0 ? -1 : snd_ctl_card_info_get_card(info);
}

// Empty when the query fails; enumerate() then shows the control device's own name instead.
std::string productName(snd_ctl_t* ctl) {
  snd_ctl_card_info_t* info = nullptr;
  snd_ctl_card_info_alloca(&info);
  if (snd_ctl_card_info(ctl, info) < 0) return {};
  return snd_ctl_card_info_get_name(info);
}

// The volume of an element's channel as a word.
std::uint32_t channelWord(snd_mixer_elem_t* element, snd_mixer_selem_channel_id_t channel) {
  // The zeros stand if a call below fails, since neither result is checked. Callers work with
  // 16-bit words, whatever raw range the element has.
  long min = 0;
  long max = 0;
  long value = 0;
  snd_mixer_selem_get_playback_volume_range(element, &min, &max);
  snd_mixer_selem_get_playback_volume(element, channel, &value);
  return RangeToWord(value, min, max);
}

// The louder of the element's channels, as one word.
std::uint32_t elementWord(snd_mixer_elem_t* element) {
  std::uint32_t word = 0;
  for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c) {
    const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
    // Channels the element lacks are passed over, so an element with no playback channel gives 0.
    if (snd_mixer_selem_has_playback_channel(element, channel)) {
      word = std::max(word, channelWord(element, channel));
    }
  }
  return word;
}

// Returns alsa-lib's own result, negative on failure; AuxSetVolume() turns it into an MMRESULT.
int setChannelWord(snd_mixer_elem_t* element, snd_mixer_selem_channel_id_t channel,
                   std::uint32_t word) {
  long min = 0;
  long max = 0;
  snd_mixer_selem_get_playback_volume_range(element, &min, &max);
  return snd_mixer_selem_set_playback_volume(element, channel, WordToRange(word, min, max));
}

}  // namespace

// One open device. Its address is registered with alsa-lib and captured by the notifiers, so the
// object must not move; open_ therefore holds it through a unique_ptr. Entries in lines and
// controls are never erased: when an element disappears its pointer becomes null and the other ids
// keep their meaning.
struct AlsaCardBackend::OpenMixer {
  struct Line {
    // Belongs to the mixer, and is null once alsa-lib has reported the element removed.
    snd_mixer_elem_t* element;
    std::uint32_t component;
    // Indexes into OpenMixer::controls, which are also the control ids given to callers.
    std::vector<std::uint32_t> controls;
  };
  struct Control {
    snd_mixer_elem_t* element;
    std::uint32_t type;
  };

  snd_mixer_t* mixer = nullptr;
  std::uint32_t device = 0;
  HMIXER handle = 0;
  MixerCallback callback;
  std::vector<Line> lines;  // the destination first, then its sources
  std::vector<Control> controls;
  // Kept after setup because onReady() hands the same set back to alsa-lib with the ready events
  // filled in.
  std::vector<pollfd> fds;
  // Also tells auxMixer() whether this device is being kept current: an empty list means that no
  // events are being handled.
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;

  // Each id is the size of the table before the push. If the main element has volume and mute they
  // get 0 and 1, bass and treble then get 2 and 3, and the first source starts at 4.
  void addControls(Line& line, snd_mixer_elem_t* element) {
    if (snd_mixer_selem_has_playback_volume(element)) {
      line.controls.push_back(static_cast<std::uint32_t>(controls.size()));
      controls.push_back({element, MIXERCONTROL_CONTROLTYPE_VOLUME});
    }
    if (snd_mixer_selem_has_playback_switch(element)) {
      line.controls.push_back(static_cast<std::uint32_t>(controls.size()));
      controls.push_back({element, MIXERCONTROL_CONTROLTYPE_MUTE});
    }
  }

  void build() {
    snd_mixer_elem_t* main = mainElement(mixer);
    // With no main element both tables stay empty. The device still opens, but LineInfo() answers
    // MIXERR_INVALLINE for every line.
    if (main == nullptr) return;
    lines.push_back({main, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, {}});
    addControls(lines.front(), main);
    // Bass comes before treble whatever order the mixer lists them in, and the break takes only
    // the first element of each type.
    for (std::uint32_t type : {MIXERCONTROL_CONTROLTYPE_BASS, MIXERCONTROL_CONTROLTYPE_TREBLE}) {
      for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr;
           e = snd_mixer_elem_next(e)) {
        if (toneType(e) != type) continue;
        lines.front().controls.push_back(static_cast<std::uint32_t>(controls.size()));
        controls.push_back({e, type});
        break;
      }
    }
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr;
         e = snd_mixer_elem_next(e)) {
      if (e == main || !plays(e)) continue;
      Line line{e, componentOf(e), {}};
      addControls(line, e);
      lines.push_back(std::move(line));
    }
  }

  // alsa-lib reports a changed element; the model hears of each control it carries.
  static int onElement(snd_mixer_elem_t* element, unsigned int mask) {
    auto* self = static_cast<OpenMixer*>(snd_mixer_elem_get_callback_private(element));
    if (self == nullptr) return 0;
    // The removal mask has all bits set, so it is compared as a whole. A bit test would take an
    // ordinary value change for a removal.
    const bool removed = mask == SND_CTL_EVENT_MASK_REMOVE;
    // Messages are gathered first and sent after both loops. By then a removed element's pointers
    // are null, so a receiver that queries the line at once gets an error instead of reaching a
    // dead element.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> messages;
    for (std::uint32_t i = 0; i < self->lines.size(); ++i) {
      if (self->lines[i].element != element) continue;
      if (removed || (mask & SND_CTL_EVENT_MASK_INFO) != 0)
        messages.push_back({MM_MIXM_LINE_CHANGE, i});
      if (removed) self->lines[i].element = nullptr;
    }
    // The event does not say which value changed, so a change on an element with volume and mute
    // is reported for both ids. A removal sends no control message.
    for (std::uint32_t i = 0; i < self->controls.size(); ++i) {
      if (self->controls[i].element != element) continue;
      if (!removed && (mask & SND_CTL_EVENT_MASK_VALUE) != 0)
        messages.push_back({MM_MIXM_CONTROL_CHANGE, i});
      if (removed) self->controls[i].element = nullptr;
    }
    for (const auto& [message, id] : messages) {
      if (self->callback) self->callback(message, self->handle, id);
    }
    return 0;
  }

  // Needs the tables from build(). Line elements are registered by the first loop; the second is
  // needed for bass and treble, which have controls but no line of their own.
  void watch() {
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
      snd_mixer_elem_set_callback(lines[i].element, &OpenMixer::onElement);
      snd_mixer_elem_set_callback_private(lines[i].element, this);
    }
    for (const Control& control : controls) {
      snd_mixer_elem_set_callback(control.element, &OpenMixer::onElement);
      snd_mixer_elem_set_callback_private(control.element, this);
    }
    // Without an event loop (a command-line report) nobody listens.
    if (QCoreApplication::instance() == nullptr) return;
    const int count = snd_mixer_poll_descriptors_count(mixer);
    if (count <= 0) return;
    fds.resize(static_cast<std::size_t>(count));
    const int filled = snd_mixer_poll_descriptors(mixer, fds.data(), static_cast<unsigned>(count));
    // A negative result is an error code, and as a size it would become huge; clamping it to 0
    // leaves nothing to watch.
    fds.resize(static_cast<std::size_t>(std::max(filled, 0)));
    for (const pollfd& fd : fds) {
      // A notifier watches one direction, so a descriptor that asks for write events is watched
      // for writing only.
      const auto type = (fd.events & POLLOUT) != 0 ? QSocketNotifier::Write : QSocketNotifier::Read;
      auto notifier = std::make_unique<QSocketNotifier>(fd.fd, type);
      QObject::connect(notifier.get(), &QSocketNotifier::activated,
                       [this, ready = fd.fd] { onReady(ready); });
      notifiers.push_back(std::move(notifier));
    }
  }

  // A descriptor is ready: the plugin behind it sorts out what that means (a sound server's
  // plugin empties its wake-up pipe here), then the events are handled.
  void onReady(int ready) {
    // Only the descriptor that woke the notifier is marked; the others get 0 so that stale events
    // from an earlier call are not reported again.
    for (pollfd& fd : fds) fd.revents = fd.fd == ready ? fd.events : 0;
    unsigned short revents = 0;
    snd_mixer_poll_descriptors_revents(mixer, fds.data(), static_cast<unsigned>(fds.size()),
                                       &revents);
    // Changed elements reach onElement() from inside this call. Zero or more means the events were
    // handled, while a negative result means the device is lost.
    if (snd_mixer_handle_events(mixer) >= 0) return;
    // Watching ends before the loss is announced, so a receiver that reads an auxiliary volume in
    // response is no longer given this mixer by auxMixer().
    stopWatching();
    if (callback) callback(kMixerDeviceLost, handle, 0);
  }

  // The card's events can no longer be handled (its sound server went away, say): a descriptor
  // that stays ready would wake the event loop without end, so nobody listens to it any more.
  // The notifiers go once the signal that brought us here has returned.
  void stopWatching() {
    for (std::unique_ptr<QSocketNotifier>& notifier : notifiers) {
      // Disabling takes effect at once, whereas deleteLater() waits for the event loop. The
      // release() keeps clear() below from deleting a notifier whose signal is still being
      // delivered.
      notifier->setEnabled(false);
      notifier.release()->deleteLater();
    }
    notifiers.clear();
  }

  ~OpenMixer() {
    // The notifiers go first because closing the mixer closes the descriptors they watch.
    notifiers.clear();
    if (mixer != nullptr) snd_mixer_close(mixer);
  }
};

AlsaCardBackend::AlsaCardBackend() = default;

AlsaCardBackend::~AlsaCardBackend() {
  open_.clear();
  if (aux_ != nullptr) snd_mixer_close(aux_);
}

// Runs once, so a device index keeps its meaning for the life of this object. The flag is set
// before the work, so an empty result is not tried again and cards added later do not appear.
void AlsaCardBackend::enumerate() {
  if (enumerated_) return;
  enumerated_ = true;
  snd_ctl_t* ctl = nullptr;
  std::optional<ControlDevice> byDefault;
  if (snd_ctl_open(&ctl, "default", 0) == 0) {
    byDefault = ControlDevice{"default", cardOf(ctl)};
    snd_ctl_close(ctl);
  }
  std::vector<int> cards;
  // snd_card_next() starts from -1 to find the first card and sets -1 again after the last, which
  // ends the loop.
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) cards.push_back(card);
  for (const ControlDevice& control : mixer_device_order(byDefault, cards)) {
    if (snd_ctl_open(&ctl, control.name.c_str(), 0) < 0) continue;
    const std::string product = productName(ctl);
    snd_ctl_close(ctl);
    // The mixer is opened only to learn whether it exists and has a main element. Open() makes its
    // own connection later.
    if (snd_mixer_t* mixer = openMixer(control.name)) {
      devices_.push_back({control.name, product.empty() ? control.name : product, control.card,
                          mainElement(mixer) != nullptr});
      snd_mixer_close(mixer);
    }
  }
}

std::uint32_t AlsaCardBackend::MixerCount() {
  enumerate();
  return static_cast<std::uint32_t>(devices_.size());
}

// On failure `handle` is left untouched. Opening the same index twice gives two independent mixers
// with different handles.
MMRESULT AlsaCardBackend::Open(std::uint32_t index, HMIXER& handle, MixerCallback callback) {
  enumerate();
  if (index >= devices_.size()) return MMSYSERR_BADDEVICEID;
  auto opened = std::make_unique<OpenMixer>();
  opened->mixer = openMixer(devices_[index].name);
  if (opened->mixer == nullptr) return MMSYSERR_ERROR;
  opened->device = index;
  // Numbers start at 1 and are not reused on close, so an old handle is not mistaken for a later
  // device.
  opened->handle = nextHandle_++;
  // A card out of reach takes the auxiliary volumes' own connection with it: the next read
  // opens a new one.
  opened->callback = [this, callback = std::move(callback)](std::uint32_t message, HMIXER from,
                                                            std::uint32_t id) {
    if (message == kMixerDeviceLost && aux_ != nullptr) {
      snd_mixer_close(aux_);
      aux_ = nullptr;
    }
    if (callback) callback(message, from, id);
  };
  // The order matters: watch() registers callbacks on the elements that build() has collected.
  opened->build();
  opened->watch();
  handle = opened->handle;
  open_[handle] = std::move(opened);
  return MMSYSERR_NOERROR;
}

MMRESULT AlsaCardBackend::Caps(std::uint32_t index, MIXERCAPS& caps) {
  enumerate();
  if (index >= devices_.size()) return MMSYSERR_BADDEVICEID;
  // A default device without a card of its own has card -1 and so product number 0, while hardware
  // card 0 gives 1.
  const Device& device = devices_[index];
  caps = MIXERCAPS{};
  // ALSA knows no manufacturer numbers; the product number is the card's own.
  caps.wPid = static_cast<std::uint16_t>(device.card + 1);
  caps.vDriverVersion = SND_LIB_VERSION;
  set_name(caps.szPname, device.product.c_str());
  caps.cDestinations = device.playback ? 1 : 0;
  return MMSYSERR_NOERROR;
}

// Null for a handle that was never given out or is already closed. The pointer still belongs to
// open_ and ends with Close().
AlsaCardBackend::OpenMixer* AlsaCardBackend::find(HMIXER handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : found->second.get();
}

MMRESULT AlsaCardBackend::LineInfo(HMIXER handle, MIXERLINE& line, LineQuery query) {
  OpenMixer* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  if (line.dwDestination != 0 || opened->lines.empty()) return MIXERR_INVALLINE;
  const std::size_t index = query == LineQuery::Destination ? 0 : line.dwSource + 1;
  if (index >= opened->lines.size()) return MIXERR_INVALLINE;
  const OpenMixer::Line& described = opened->lines[index];
  // The line once existed but its element has been removed, hence a different error from that for
  // an index out of range.
  if (described.element == nullptr) return MMSYSERR_ERROR;
  // The same number that onElement() sends with MM_MIXM_LINE_CHANGE, so a receiver can match a
  // message to its line.
  line.dwLineID = static_cast<std::uint32_t>(index);
  line.dwComponentType = described.component;
  line.cChannels = snd_mixer_selem_is_playback_mono(described.element) ? 1 : 2;
  // Removed sources still count, which keeps source numbers aligned with the table. Four lines
  // give three connections.
  line.cConnections = index == 0 ? static_cast<std::uint32_t>(opened->lines.size() - 1) : 0;
  line.cControls = static_cast<std::uint32_t>(described.controls.size());
  set_name(line.szShortName, snd_mixer_selem_get_name(described.element));
  set_name(line.szName, snd_mixer_selem_get_name(described.element));
  return MMSYSERR_NOERROR;
}

MMRESULT AlsaCardBackend::LineControls(HMIXER handle, std::uint32_t lineId, std::uint32_t count,
                                       MIXERCONTROL* controls) {
  OpenMixer* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  if (lineId >= opened->lines.size()) return MIXERR_INVALLINE;
  const OpenMixer::Line& line = opened->lines[lineId];
  // The count must match exactly what LineInfo() reported in cControls; a shorter or longer array
  // is refused before anything is written.
  if (count != line.controls.size()) return MMSYSERR_INVALPARAM;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t id = line.controls[i];
    const OpenMixer::Control& control = opened->controls[id];
    // Records before this one have already been filled when the call fails here.
    if (control.element == nullptr) return MIXERR_INVALCONTROL;
    MIXERCONTROL& record = controls[i];
    record = MIXERCONTROL{};
    record.dwControlID = id;
    record.dwControlType = control.type;
    const std::string element = snd_mixer_selem_get_name(control.element);
    const char* kind = control.type == MIXERCONTROL_CONTROLTYPE_MUTE ? "Mute" : "Volume";
    set_name(record.szShortName, element.c_str());
    // Volume and mute share an element, so the kind keeps them apart: "Master Volume" and "Master
    // Mute". A tone element has one control and keeps its plain name. The joined string is
    // temporary and lasts only until this statement ends.
    set_name(record.szName, control.type == MIXERCONTROL_CONTROLTYPE_VOLUME ||
                                    control.type == MIXERCONTROL_CONTROLTYPE_MUTE
                                ? (element + " " + kind).c_str()
                                : element.c_str());
    if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE) {
      record.Bounds.dwMaximum = 1;
    } else {
      long min = 0;
      long max = 0;
      snd_mixer_selem_get_playback_volume_range(control.element, &min, &max);
      // The maximum is that of the word scale used by the value calls, while cSteps carries the
      // raw resolution: a range of 0 to 87 gives 87 steps.
      record.Bounds.dwMaximum = 65535;
      record.Metrics.cSteps = static_cast<std::uint32_t>(std::max(0L, max - min));
    }
  }
  return MMSYSERR_NOERROR;
}

MMRESULT AlsaCardBackend::GetControlValue(HMIXER handle, std::uint32_t controlId,
                                          std::uint32_t& value) {
  OpenMixer* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  if (controlId >= opened->controls.size() || opened->controls[controlId].element == nullptr) {
    return MIXERR_INVALCONTROL;
  }
  const OpenMixer::Control& control = opened->controls[controlId];
  if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE) {
    // ALSA's switch is on when sound passes, the opposite of mute, so on = 1 is reported as 0.
    // Only the front left channel is read, as one value stands for the whole control.
    int on = 1;
    if (snd_mixer_selem_get_playback_switch(control.element, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) {
      return MMSYSERR_ERROR;
    }
    value = on != 0 ? 0 : 1;
  } else {
    value = elementWord(control.element);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT AlsaCardBackend::SetControlValue(HMIXER handle, std::uint32_t controlId,
                                          std::uint32_t value) {
  OpenMixer* opened = find(handle);
  if (opened == nullptr) return MMSYSERR_INVALHANDLE;
  if (controlId >= opened->controls.size() || opened->controls[controlId].element == nullptr) {
    return MIXERR_INVALCONTROL;
  }
  const OpenMixer::Control& control = opened->controls[controlId];
  int result = 0;
  if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE) {
    // Inverted as in GetControlValue(): any nonzero value mutes by turning the switch off on all
    // channels.
    result = snd_mixer_selem_set_playback_switch_all(control.element, value != 0 ? 0 : 1);
  } else {
    long min = 0;
    long max = 0;
    snd_mixer_selem_get_playback_volume_range(control.element, &min, &max);
    result = snd_mixer_selem_set_playback_volume_all(control.element, WordToRange(value, min, max));
  }
  return result < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

MMRESULT AlsaCardBackend::Close(HMIXER handle) {
  // Erasing the entry destroys the OpenMixer, which stops its notifiers and closes its mixer.
  // Closing a handle twice erases nothing the second time and reports an invalid handle.
  return open_.erase(handle) == 1 ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// The count is the same for any card with a mixer, even if some roles have no element;
// AuxGetVolume() and AuxSetVolume() report those as MMSYSERR_BADDEVICEID.
std::uint32_t AlsaCardBackend::AuxCount() { return MixerCount() > 0 ? kAuxCount : 0; }

// The result is borrowed, so callers must not close it, and it is null when there is no device or
// the mixer cannot be opened.
snd_mixer_t* AlsaCardBackend::auxMixer() {
  // An open first device is kept current by its event poll; its notifications and these
  // volumes then tell the same story.
  for (const auto& [handle, opened] : open_) {
    // A device opened without an event loop, or one that was lost, has no notifiers and is passed
    // over in favour of the separate connection.
    if (opened->device == 0 && !opened->notifiers.empty()) return opened->mixer;
  }
  if (aux_ == nullptr && MixerCount() > 0) aux_ = openMixer(devices_.front().name);
  // Values changed by other programs since the last call.
  if (aux_ != nullptr) snd_mixer_handle_events(aux_);
  return aux_;
}

MMRESULT AlsaCardBackend::AuxGetVolume(std::uint32_t device, std::uint32_t& volume) {
  snd_mixer_t* mixer = auxMixer();
  snd_mixer_elem_t* element = mixer == nullptr ? nullptr : roleElement(mixer, device);
  if (element == nullptr) return MMSYSERR_BADDEVICEID;
  const std::uint32_t left = channelWord(element, SND_MIXER_SCHN_FRONT_LEFT);
  // A mono element has no right channel to read, so its one level fills both halves.
  const std::uint32_t right = snd_mixer_selem_is_playback_mono(element)
                                  ? left
                                  : channelWord(element, SND_MIXER_SCHN_FRONT_RIGHT);
  // Left 0x8000 and right 0xFFFF pack to 0xFFFF8000.
  volume = left | (right << 16);
  return MMSYSERR_NOERROR;
}

MMRESULT AlsaCardBackend::AuxSetVolume(std::uint32_t device, std::uint32_t volume) {
  snd_mixer_t* mixer = auxMixer();
  snd_mixer_elem_t* element = mixer == nullptr ? nullptr : roleElement(mixer, device);
  if (element == nullptr) return MMSYSERR_BADDEVICEID;
  const std::uint32_t left = volume & 0xFFFF;
  const std::uint32_t right = volume >> 16;
  int result = 0;
  if (snd_mixer_selem_is_playback_mono(element)) {
    // One channel cannot hold two levels, so the louder wins, and a pair with one side at 0 does
    // not silence it.
    result = setChannelWord(element, SND_MIXER_SCHN_MONO, std::max(left, right));
  } else {
    // Stops at the first failure; channels set before it keep their new level.
    for (int c = 0; c <= SND_MIXER_SCHN_LAST && result >= 0; ++c) {
      const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
      if (!snd_mixer_selem_has_playback_channel(element, channel)) continue;
      // Channels other than front left and right follow the louder side: with left 20000 and right
      // 40000, a centre channel gets 40000.
      const std::uint32_t word = channel == SND_MIXER_SCHN_FRONT_LEFT    ? left
                                 : channel == SND_MIXER_SCHN_FRONT_RIGHT ? right
                                                                         : std::max(left, right);
      result = setChannelWord(element, channel, word);
    }
  }
  return result < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

}  // namespace turnova
