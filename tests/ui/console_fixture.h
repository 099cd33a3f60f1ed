#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

#include "engine/audioio.h"
#include "engine/virtual_sound_backend.h"
#include "platform/virtual_scheduler.h"
#include "soundcard/virtual_sound_card.h"
#include "tests/support/fake_media_control.h"
#include "tests/support/recording_platform_services.h"
#include "tests/support/table_analysis_source.h"
#include "ui/UMIXER.h"

namespace turnova {

// A desktop's sound card: all seven auxiliary volumes (the master at level 15, the others at
// 10), and one mixer device whose master line has volume, mute, bass and treble, with a wave and
// a line input source.
inline VirtualSoundCard TypicalSoundCard() {
  using Card = VirtualSoundCard;
  Card::Device device;
  device.name = "Virtual Card";
  device.destinations = {Card::Line::Make(
      "Master", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
      {{MIXERCONTROL_CONTROLTYPE_VOLUME, "Master Volume", 61439, 0},
       {MIXERCONTROL_CONTROLTYPE_MUTE, "Master Mute", 0, 0},
       {MIXERCONTROL_CONTROLTYPE_BASS, "Bass", 32000, 0},
       {MIXERCONTROL_CONTROLTYPE_TREBLE, "Treble", 24000, 0}},
      {Card::Line::Make("PCM", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                        {{MIXERCONTROL_CONTROLTYPE_VOLUME, "PCM Volume", 40959, 0}}, {}),
       Card::Line::Make("Line", MIXERLINE_COMPONENTTYPE_SRC_LINE,
                        {{MIXERCONTROL_CONTROLTYPE_VOLUME, "Line Volume", 40959, 0}}, {})})};
  constexpr std::uint32_t kLevel10 = 40959u | (40959u << 16);
  constexpr std::uint32_t kLevel15 = 61439u | (61439u << 16);
  return Card({device}, {kLevel10, kLevel10, kLevel10, kLevel10, kLevel10, kLevel15, kLevel10});
}

// The console window on virtual time and a recording desktop. The window frees itself when it
// closes, so it lives on the heap and is watched through a guarded pointer.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeDecoders();
    form = new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, media, &analysis});
  }
  void TearDown() override { delete form.data(); }

  // Starts the console again on another card and output devices.
  void startWith(VirtualSoundCard withCard,
                 std::vector<SoundDeviceInfo> devices = {{std::nullopt, "Virtual output", ""}}) {
    delete form.data();
    card = std::move(withCard);
    outputs = std::make_unique<VirtualSoundBackend>(scheduler, std::move(devices));
    form = new Tform_mixer(ConsoleServices{scheduler, platform, *outputs, card, media, &analysis});
  }

  // Runs the destruction that windows asked for when they closed.
  static void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  template <class T>
  T* control(const char* name) {
    return form->findChild<T*>(QString::fromLatin1(name));
  }

  VirtualScheduler scheduler;
  RecordingPlatformServices platform;
  VirtualSoundBackend sound{scheduler};
  VirtualSoundCard card = TypicalSoundCard();
  FakeMediaControl media;
  // What the console knows of the tracks' music: nothing until a test says.
  TableAnalysisSource analysis;
  // The output devices of a console started again by startWith.
  std::unique_ptr<VirtualSoundBackend> outputs;
  QPointer<Tform_mixer> form;
};

// Runs `action`; every modal dialog it opens is recorded and then closed with `close`.
inline std::vector<QPointer<QDialog>> modalsOpenedBy(
    const std::function<void()>& action,
    const std::function<void(QDialog&)>& close = [](QDialog& d) { d.accept(); }) {
  std::vector<QPointer<QDialog>> opened;
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    opened.emplace_back(dialog);
    close(*dialog);
  });
  closer.start();
  action();
  closer.stop();
  return opened;
}

}  // namespace turnova
