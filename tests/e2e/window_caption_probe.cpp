// Shows one of the program's message boxes or windows on the display, through the program's own
// application setup and code, so that a script can read the title the X server holds for it.
// When the box closes it prints what it returned.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "common/funcoes.h"
#include "engine/audioio.h"
#include "engine/virtual_sound_backend.h"
#include "platform/qt_platform_services.h"
#include "platform/virtual_scheduler.h"
#include "soundcard/virtual_sound_card.h"
#include "ui/UMIXER.h"
#include "ui/about.h"
#include "ui/console_services.h"
#include "ui/media_control.h"
#include "ui/udir.h"

int main(int argc, char* argv[]) {
  using namespace turnova;
  QApplication application(argc, argv);
  set_up_application();
  QtPlatformServices platform(kApplicationTitle);
  const char* kind = argc > 1 ? argv[1] : "";

  if (std::strcmp(kind, "confirma") == 0) {
    std::puts(confirma(platform, "Substituir a lista do deck A?") ? "ok" : "cancel");
  } else if (std::strcmp(kind, "mensagem_erro") == 0) {
    mensagem_erro(platform, "Seleção Inválida");
    std::puts("closed");
  } else if (std::strcmp(kind, "error") == 0) {
    platform.showError("DirectSound call failed: 88780078\rNo sound driver is available for use.");
    std::puts("closed");
  } else if (std::strcmp(kind, "about") == 0) {
    // The box frees itself when it closes.
    (new Tform_about(platform))->exec();
    std::puts("closed");
  } else if (std::strcmp(kind, "dir") == 0) {
    // The capture window works for a console; this one plays nowhere and touches no card.
    InitializeDecoders();
    VirtualScheduler scheduler;
    VirtualSoundBackend sound(scheduler);
    VirtualSoundCard card;
    NoMediaControl clips;
    Tform_mixer console(ConsoleServices{scheduler, platform, sound, card, clips});
    Tform_dir captureByDirectory(console);
    captureByDirectory.exec();
    std::puts("closed");
  } else if (std::strcmp(kind, "open") == 0) {
    FileDialogOptions options{"Abrir lista de seleção", "lista de seleção (*.ipk)", "/", "ipk"};
    std::puts(platform.openFileDialog(options) ? "chosen" : "cancel");
  } else if (std::strcmp(kind, "save") == 0) {
    FileDialogOptions options{"Salvar lista de seleção", "lista de Seleção (*.ipk)", "/", "ipk"};
    std::puts(platform.saveFileDialog(options) ? "chosen" : "cancel");
  } else {
    std::fputs("usage: window_caption_probe confirma|mensagem_erro|error|about|dir|open|save\n",
               stderr);
    return 2;
  }
  return 0;
}
