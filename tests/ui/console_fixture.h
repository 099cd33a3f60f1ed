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
#include "tests/support/recording_platform_services.h"
#include "ui/UMIXER.h"

namespace turnova {

// The console window on virtual time and a recording desktop. The window frees itself when it
// closes, so it lives on the heap and is watched through a guarded pointer.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeDecoders();
    form = new Tform_mixer(ConsoleServices{scheduler, platform, sound});
  }
  void TearDown() override { delete form.data(); }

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
