#include "ui/UMIXER.h"

#include <QCloseEvent>
#include <utility>

#include "ui/UMIXER_controllers.h"
#include "ui/UMIXER_deck.h"
#include "ui/about.h"
#include "ui/controls/look.h"
#include "ui/guarded.h"
#include "ui/media_control.h"

namespace turnova {
namespace {

constexpr int kClientWidth = 788;
constexpr int kClientHeight = 551;

}  // namespace

Tform_mixer::Tform_mixer(ConsoleServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Timer1(services.scheduler),
      Timer2(services.scheduler),
      Timer3(services.scheduler),
      Timer4(services.scheduler),
      Timer5(services.scheduler),
      services_(services) {
  headphones_ = createMixer();
  mixer_00 = createMixer();
  mixer_01 = createMixer();
  mixer_02 = createMixer();
  setObjectName(QStringLiteral("form_mixer"));
  setWindowTitle(QStringLiteral("Sorvelo Turnova 3.0"));
  setFixedSize(kClientWidth, kClientHeight);
  set_background(*this, colors::kSilver);
  setFont(sans_font(11));

  buildDeckLists();
  buildDecks();
  buildCatalog();
  buildCrossfade();
  buildMaster();
  setUpTimers();
  connectHandlers();
  attachMasterTap();
  center_on_screen(*this);

  // An error in the creation handler is shown; the window is created all the same.
  run_handler(services_.platform, [this] { FormCreate(this); });
}

Tform_mixer::~Tform_mixer() {
  // No controller runs an action while the window goes, and its window goes before it.
  delete controllersDialog_;
  controllers_.reset();
  // Channels still registered go with their mixers; no handler of the window runs for them
  // then, and the decks' records are gone before the deck mixers.
  services_.scheduler.cancel(afterEventsCall_);
  services_.scheduler.cancel(outputBoxCall_);
  detachMasterTap();
  for (TDSMixer* mixer : {mixer_00.get(), mixer_01.get(), mixer_02.get()}) {
    mixer->OnStop = nullptr;
    mixer->OnEndFade = nullptr;
  }
  for (TDSMixer* mixer : {headphones_.get(), mixer_00.get(), mixer_01.get(), mixer_02.get()}) {
    mixer->SetOnError(nullptr);
  }
  // A clip still playing goes with the panel it is drawn into.
  services_.media.Close();
  // The search box and the catalog grid lose the focus while the window's widgets go; by then
  // there is no window left for their handlers.
  Edit1->OnEnter = nullptr;
  Edit1->OnExit = nullptr;
  StringGrid1->OnExit = nullptr;
}

void Tform_mixer::setUpTimers() {
  struct Setting {
    Timer& timer;
    std::uint32_t interval;
    bool enabled;
  };
  for (const Setting& setting :
       {Setting{Timer1, 50, false}, Setting{Timer2, 50, false}, Setting{Timer3, 500, true},
        Setting{Timer4, 50, false}, Setting{Timer5, 200, true}}) {
    setting.timer.SetInterval(setting.interval);
    setting.timer.OnError = [this](const std::exception& error) {
      services_.platform.showError(error.what());
    };
    setting.timer.SetEnabled(setting.enabled);
  }
}

std::unique_ptr<TDSMixer> Tform_mixer::createMixer() {
  auto mixer = std::make_unique<TDSMixer>(services_.scheduler, services_.sound);
  mixer->SetBitsPerSample(16);
  mixer->SetBufferLength(3000);
  mixer->SetNumChannels(2);
  mixer->SetFrequency(44100);
  // A refill, fade step or stop that fails inside a mixer's timer is shown like any other
  // error of an event; the mixer carries on.
  mixer->SetOnError(
      [this](const std::exception& error) { services_.platform.showError(error.what()); });
  return mixer;
}

NotifyEvent Tform_mixer::handler(void (Tform_mixer::*method)(QObject*)) {
  return guarded(services_.platform, [this, method](QObject* sender) { (this->*method)(sender); });
}

void Tform_mixer::connectHandlers() {
  BitBtn11->OnClick = handler(&Tform_mixer::BitBtn11Click);
  Panel11->OnClick = handler(&Tform_mixer::Panel11Click);
  connectDeckHandlers();
  connectCrossfadeHandlers();
  connectAutoMixHandlers();
  connectMasterHandlers();
  connectLibraryHandlers();
  connectPreviewHandlers();
  connectCollectionHandlers();
}

void Tform_mixer::FormCreate(QObject*) {
  FadedOutA = false;
  FadedOutB = false;
  TimeModeA = 1;
  TimeModeB = 1;
  startMasterPanel();
}

void Tform_mixer::FormClose(QObject*, CloseAction& Action) {
  // With the deck monitors off, channels stopping while the window closes only reset displays.
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  Action = CloseAction::Free;
  destroi_equalizador();
  // A clip playing in the catalog's place ends with the window.
  Timer5.SetEnabled(false);
  services_.media.Close();
  // The channels go before the mixers that play them. One still playing stops as it goes, so
  // its player's stop handler runs here.
  for (TDSMixerChannel** channel : {&PreviewChannel, &ChannelA, &ChannelB}) {
    if (TDSMixerChannel* freed = std::exchange(*channel, nullptr)) freed->Destroy();
  }
  // Tracks the players held before, already stopped.
  releaseReplacedChannels();
  // What was played up to here is in the file, which is finished properly, and the stream ends.
  StopRecording();
  StopBroadcast();
}

void Tform_mixer::closeEvent(QCloseEvent* event) {
  CloseAction action = CloseAction::Hide;
  run_handler(services_.platform, [&] { FormClose(this, action); });
  if (action == CloseAction::None) {
    event->ignore();
    return;
  }
  event->accept();
  if (action == CloseAction::Free) deleteLater();
}

void Tform_mixer::BitBtn11Click(QObject*) { close(); }

void Tform_mixer::Panel11Click(QObject*) {
  // A fresh box each time; it frees itself when it closes.
  auto* box = new Tform_about(services_.platform);
  box->exec();
}

}  // namespace turnova
