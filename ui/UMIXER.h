#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/controller_hub.h"
#include "controllers/mapping_folders.h"
#include "engine/dsmixer.h"
#include "library/catalog.h"
#include "library/collection_scan.h"
#include "library/collection_store.h"
#include "library/directory_list.h"
#include "library/file_list.h"
#include "platform/platform_services.h"
#include "platform/system_clock.h"
#include "platform/timer.h"
#include "recording/broadcaster.h"
#include "recording/recorder.h"
#include "soundcard/AMixer.h"
#include "ui/close_action.h"
#include "ui/console_services.h"
#include "ui/controls/buttons.h"
#include "ui/controls/check_box.h"
#include "ui/controls/drive_combo_box.h"
#include "ui/controls/edits.h"
#include "ui/controls/file_dialog.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/paint_box.h"
#include "ui/controls/panel.h"
#include "ui/controls/path_list_box.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/progress.h"
#include "ui/controls/spin_button.h"
#include "ui/controls/string_grid.h"
#include "ui/controls/track_bar.h"
#include "ui/sound_scan.h"

class QPainter;

namespace turnova {

struct DeckRecord;
class DeckEqWindow;
class LibraryWindow;
class TrackAnalysisSource;
class Tform_dir;

// The console's main window: two decks with their lists, the catalog with capture, search and
// preview player, the crossfader with Auto Mix, and the master panel.
class Tform_mixer : public QWidget {
 public:
  explicit Tform_mixer(ConsoleServices services, QWidget* parent = nullptr);
  ~Tform_mixer() override;

  // Deck A (1) or deck B (2) by role: its controls, channel, lists and state.
  const DeckRecord& deck(std::int32_t n) const;

  // Life cycle and the exit button.
  void FormCreate(QObject* Sender);
  void FormClose(QObject* Sender, CloseAction& Action);
  void BitBtn11Click(QObject* Sender);
  // A click on the crossfade panel's background opens the About box.
  void Panel11Click(QObject* Sender);

  // Decks A and B: loading, transport and channel controls (UMIXER_decks.cpp).
  void ListBox1Click(QObject* Sender);
  void ListBox2Click(QObject* Sender);
  void BitBtn2Click(QObject* Sender);
  void BitBtn6Click(QObject* Sender);
  void BitBtn3Click(QObject* Sender);
  void BitBtn7Click(QObject* Sender);
  void BitBtn4Click(QObject* Sender);
  void BitBtn8Click(QObject* Sender);
  void BitBtn5Click(QObject* Sender);
  void BitBtn9Click(QObject* Sender);
  void trackVolumeChange(QObject* Sender);
  void TrackBar3Change(QObject* Sender);
  void trackPanChange(QObject* Sender);
  void TrackBar2Change(QObject* Sender);
  void trackFrequenciaChange(QObject* Sender);
  void TrackBar4Change(QObject* Sender);
  void TrackBar1Change(QObject* Sender);
  void TrackBar5Change(QObject* Sender);
  void checkLoopClick(QObject* Sender);
  void CheckBox1Click(QObject* Sender);
  void FrequenciaPadro2Click(QObject* Sender);
  void FrequenciaPadro1Click(QObject* Sender);
  void ManterTomAClick(QObject* Sender);
  void ManterTomBClick(QObject* Sender);
  void QualidadeAltaAClick(QObject* Sender);
  void QualidadeAltaBClick(QObject* Sender);
  void Label1Click(QObject* Sender);
  void Label23Click(QObject* Sender);
  void ListBox1DblClick(QObject* Sender);
  void ListBox2DblClick(QObject* Sender);
  void mixer_01Stop(TDSMixerChannel* Sender);
  void mixer_02Stop(TDSMixerChannel* Sender);
  void mixer_01EndFade(TDSMixerChannel* Sender);
  void mixer_02EndFade(TDSMixerChannel* Sender);
  // Deck n's position and time display (1: deck A, any other: deck B).
  void limpa_mixer(std::int32_t n);
  // Deck n's graph array back to silence (1: deck A, any other: deck B); no repaint.
  void limpa_grafico(std::int32_t n);

  // Each deck's EQ and filter (UMIXER_eq.cpp), as its EQ window and a controller set them: a
  // band's gain in dB (-infinity to +6), its kill, and the filter (-1 low-pass, 0 off, 1
  // high-pass). Deck n is 1 for deck A, 2 for deck B. The deck keeps them for the session, on
  // every track it loads.
  void setDeckEqGain(std::int32_t n, EqBand band, double db);
  void setDeckEqKill(std::int32_t n, EqBand band, bool kill);
  void setDeckFilter(std::int32_t n, double value);
  // "Equalizador..." in a deck's frequency menu opens the deck's EQ window.
  void EqualizadorAClick(QObject* Sender);
  void EqualizadorBClick(QObject* Sender);
  // The decks' EQ windows; absent until first opened.
  DeckEqWindow* EqWindowA = nullptr;
  DeckEqWindow* EqWindowB = nullptr;

  // Mixing in time (UMIXER_sync.cpp). "Sincronizar" in a deck's frequency menu gives the deck
  // the other deck's tempo (or its half or double) and, when both play, brings its beats onto
  // the other's with a short nudge; with "Tocar na batida" checked a Play starts the deck on
  // the other deck's next beat. What is known of the tracks comes from `source` (none: nothing
  // is known, and these do nothing); it must outlive the window.
  void SincronizarAClick(QObject* Sender);
  void SincronizarBClick(QObject* Sender);
  void UseAnalyses(const TrackAnalysisSource* source) { analyses_ = source; }

  // Deck monitors (UMIXER_monitor.cpp): the 50 ms ticks and the graph boxes' paint handlers.
  void Timer1Timer(QObject* Sender);
  void Timer2Timer(QObject* Sender);
  void paintboxLeftPaint(QObject* Sender, QPainter& Canvas);
  void paintboxRightPaint(QObject* Sender, QPainter& Canvas);
  void PaintBox1Paint(QObject* Sender, QPainter& Canvas);
  void PaintBox2Paint(QObject* Sender, QPainter& Canvas);

  // Crossfader and manual mix (UMIXER_crossfade.cpp).
  void aplica_crossfade();
  void TrackBar18Change(QObject* Sender);
  void FadePadro1Click(QObject* Sender);
  void SpeedButton1Click(QObject* Sender);
  void SpeedButton2Click(QObject* Sender);

  // Auto Mix and continuous play (UMIXER_automix.cpp), and the housekeeping tick.
  void CheckBox2Click(QObject* Sender);
  void SpinButton1UpClick(QObject* Sender);
  void SpinButton1DownClick(QObject* Sender);
  void Timer3Timer(QObject* Sender);
  // The mix time field's value in ms: how long before a track's end the other deck starts, and
  // how long the outgoing deck's fade lasts.
  std::int32_t MixTime() const;
  // The Auto Mix options in the crossfader's menu: beat-matched hand-overs, every track at one
  // loudness, and the tracks' silences skipped.
  void MixarNaBatidaClick(QObject* Sender);
  void IgualarVolumesClick(QObject* Sender);
  void PularSilenciosClick(QObject* Sender);

  // Top-level panels.
  Panel* Panel15 = nullptr;  // deck A list and its buttons
  Panel* Panel12 = nullptr;  // deck A list counter
  Panel* Panel1 = nullptr;   // deck A player
  Panel* Panel16 = nullptr;  // deck B list and its buttons
  Panel* Panel14 = nullptr;  // deck B list counter
  Panel* Panel5 = nullptr;   // deck B player
  Panel* Panel13 = nullptr;  // catalog, capture, preview player, search, exit
  Panel* Panel11 = nullptr;  // crossfade and Auto Mix
  Panel* Panel9 = nullptr;   // master panel

  // Deck A player.
  BitBtn* BitBtn2 = nullptr;
  BitBtn* BitBtn3 = nullptr;
  BitBtn* BitBtn4 = nullptr;
  BitBtn* BitBtn5 = nullptr;
  CheckBox* checkLoop = nullptr;
  TrackBar* trackVolume = nullptr;
  TrackBar* trackPan = nullptr;
  TrackBar* trackFrequencia = nullptr;
  PopupMenu* PopupMenu3 = nullptr;
  MenuItem* FrequenciaPadro2 = nullptr;
  MenuItem* ManterTomA = nullptr;
  MenuItem* QualidadeAltaA = nullptr;
  MenuItem* EqualizadorA = nullptr;
  MenuItem* SincronizarA = nullptr;
  MenuItem* TocarNaBatidaA = nullptr;
  TrackBar* TrackBar1 = nullptr;
  Label* Label1 = nullptr;
  Label* Label3 = nullptr;
  Label* Label11 = nullptr;
  Label* Label2 = nullptr;
  ProgressBar* pbPosition = nullptr;
  ProgressBar* Pbarvu = nullptr;
  PaintBox* paintboxLeft = nullptr;
  PaintBox* paintboxRight = nullptr;

  // Deck B player.
  BitBtn* BitBtn6 = nullptr;
  BitBtn* BitBtn7 = nullptr;
  BitBtn* BitBtn8 = nullptr;
  BitBtn* BitBtn9 = nullptr;
  CheckBox* CheckBox1 = nullptr;
  TrackBar* TrackBar3 = nullptr;
  TrackBar* TrackBar2 = nullptr;
  TrackBar* TrackBar4 = nullptr;
  PopupMenu* PopupMenu2 = nullptr;
  MenuItem* FrequenciaPadro1 = nullptr;
  MenuItem* ManterTomB = nullptr;
  MenuItem* QualidadeAltaB = nullptr;
  MenuItem* EqualizadorB = nullptr;
  MenuItem* SincronizarB = nullptr;
  MenuItem* TocarNaBatidaB = nullptr;
  TrackBar* TrackBar5 = nullptr;
  Label* Label23 = nullptr;
  Label* Label24 = nullptr;
  Label* Label26 = nullptr;
  Label* Label28 = nullptr;
  ProgressBar* ProgressBar2 = nullptr;
  ProgressBar* ProgressBar1 = nullptr;
  PaintBox* PaintBox1 = nullptr;
  PaintBox* PaintBox2 = nullptr;

  // Deck lists: visible names, hidden full paths, buttons and context menus.
  ListBox* ListBox1 = nullptr;
  PathListBox* ListBox3 = nullptr;
  ListBox* ListBox2 = nullptr;
  PathListBox* ListBox4 = nullptr;
  BitBtn* BitBtn14 = nullptr;
  BitBtn* BitBtn15 = nullptr;
  BitBtn* BitBtn17 = nullptr;
  BitBtn* BitBtn18 = nullptr;
  BitBtn* BitBtn19 = nullptr;
  BitBtn* BitBtn20 = nullptr;
  BitBtn* BitBtn1 = nullptr;
  BitBtn* BitBtn10 = nullptr;
  BitBtn* BitBtn12 = nullptr;
  BitBtn* BitBtn16 = nullptr;
  PopupMenu* PopupMenu5 = nullptr;
  MenuItem* Play1 = nullptr;
  MenuItem* Pause1 = nullptr;
  MenuItem* Stop1 = nullptr;
  MenuItem* N1 = nullptr;
  MenuItem* Exclur1 = nullptr;
  MenuItem* PreEscutaA = nullptr;
  MenuItem* OrdenarTomA = nullptr;
  PopupMenu* PopupMenu6 = nullptr;
  MenuItem* MenuItem1 = nullptr;
  MenuItem* MenuItem2 = nullptr;
  MenuItem* MenuItem3 = nullptr;
  MenuItem* MenuItem4 = nullptr;
  MenuItem* MenuItem5 = nullptr;
  MenuItem* PreEscutaB = nullptr;
  MenuItem* OrdenarTomB = nullptr;

  // Crossfade and Auto Mix.
  Label* Label31 = nullptr;
  TrackBar* TrackBar18 = nullptr;
  PopupMenu* PopupMenu4 = nullptr;
  MenuItem* FadePadro1 = nullptr;
  // The Auto Mix options in the same menu, remembered in the user's settings.
  MenuItem* MixarNaBatida = nullptr;
  MenuItem* IgualarVolumes = nullptr;
  MenuItem* PularSilencios = nullptr;
  Gauge* Gauge1 = nullptr;
  Gauge* Gauge2 = nullptr;
  SpeedButton* SpeedButton1 = nullptr;
  SpeedButton* SpeedButton2 = nullptr;
  CheckBox* CheckBox2 = nullptr;
  MaskEdit* MaskEdit1 = nullptr;
  SpinButton* SpinButton1 = nullptr;
  ProgressBar* ProgressBar5 = nullptr;
  ProgressBar* ProgressBar6 = nullptr;

  // Catalog, capture, preview player and search.
  Panel* Panel21 = nullptr;
  StringGrid* StringGrid1 = nullptr;
  BitBtn* BitBtn13 = nullptr;
  CheckBox* CheckBox6 = nullptr;
  DriveComboBox* DriveComboBox1 = nullptr;
  CheckBox* CheckBox3 = nullptr;
  CheckBox* CheckBox4 = nullptr;
  CheckBox* CheckBox5 = nullptr;
  Gauge* CoolGauge1 = nullptr;
  BitBtn* BitBtn21 = nullptr;
  BitBtn* BitBtn22 = nullptr;
  BitBtn* BitBtn23 = nullptr;
  BitBtn* BitBtn24 = nullptr;
  Panel* Panel18 = nullptr;
  Panel* Panel19 = nullptr;
  Panel* Panel20 = nullptr;
  PopupMenu* PopupMenu7 = nullptr;
  MenuItem* MenuItem6 = nullptr;
  MenuItem* MenuItem7 = nullptr;
  MenuItem* MenuItem8 = nullptr;
  MenuItem* N2 = nullptr;
  MenuItem* Fadeout1 = nullptr;
  MenuItem* N3 = nullptr;
  MenuItem* Biblioteca1 = nullptr;
  Panel* Panel17 = nullptr;
  Edit* Edit1 = nullptr;
  BitBtn* BitBtn11 = nullptr;

  // Master panel.
  GroupBox* GroupBox13 = nullptr;
  TrackBar* TrackBar6 = nullptr;
  TrackBar* TrackBar7 = nullptr;
  TrackBar* TrackBar8 = nullptr;
  TrackBar* TrackBar9 = nullptr;
  TrackBar* TrackBar10 = nullptr;
  TrackBar* TrackBar11 = nullptr;
  TrackBar* TrackBar12 = nullptr;
  TrackBar* TrackBar13 = nullptr;
  TrackBar* TrackBar14 = nullptr;
  TrackBar* TrackBar15 = nullptr;
  TrackBar* TrackBar16 = nullptr;
  TrackBar* TrackBar17 = nullptr;
  TrackBar* TrackBar19 = nullptr;
  TrackBar* TrackBar20 = nullptr;
  Label* Label32 = nullptr;
  ProgressBar* ProgressBar4 = nullptr;
  ProgressBar* ProgressBar3 = nullptr;
  Panel* Panel10 = nullptr;
  PopupMenu* PopupMenu1 = nullptr;

  // Music library: capture and catalog (UMIXER_library.cpp), search, hint and drag
  // (UMIXER_search.cpp).
  void BitBtn13Click(QObject* Sender);
  void limpaxender(std::uint16_t Start, std::uint16_t End);
  void CheckBox3Click(QObject* Sender);
  void CheckBox4Click(QObject* Sender);
  void CheckBox5Click(QObject* Sender);
  void Edit1Change(QObject* Sender);
  void Edit1Enter(QObject* Sender);
  void Edit1Exit(QObject* Sender);
  void StringGrid1SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
  void StringGrid1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                            int X, int Y);
  void StringGrid1MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void StringGrid1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
  void StringGrid1Exit(QObject* Sender);
  void ListBox1MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void ListBox2MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  Catalog CatalogEntries;
  // The directory and file lists the capture walks with; never shown.
  DirectoryList DirectoryListBox1;
  FileList FileListBox1;
  // The clip player's control, never shown; enabled in clip mode. The clips play through the
  // console's media control, drawn into Panel21.
  QWidget* MediaPlayer1 = nullptr;
  // A catalog row was pressed and may still be dropped on a deck list.
  bool DragPending = false;
  // The capture-by-directory window; the program creates it after this window.
  Tform_dir* form_dir = nullptr;

  // The collection (UMIXER_collection.cpp): "Biblioteca..." in the catalog's menu opens its
  // window, which the program's --library opens at start as well.
  void Biblioteca1Click(QObject* Sender);
  // The collection's database; the collection is opened there when its window first opens.
  std::string CollectionFile = CollectionStore::DefaultPath();
  // The window "Biblioteca"; absent until first opened.
  LibraryWindow* Biblioteca = nullptr;
  // The collection and its scan, once the window has opened them.
  CollectionStore* Collection() const { return collection_.get(); }
  CollectionScan* CollectionScanner() const { return collectionScan_.get(); }

  // Deck lists (UMIXER_deck_lists.cpp) and playlist files (UMIXER_playlists.cpp).
  void BitBtn14Click(QObject* Sender);
  void BitBtn15Click(QObject* Sender);
  void BitBtn17Click(QObject* Sender);
  void BitBtn19Click(QObject* Sender);
  void BitBtn18Click(QObject* Sender);
  void BitBtn20Click(QObject* Sender);
  void PopupMenu5Popup(QObject* Sender);
  void PopupMenu6Popup(QObject* Sender);
  void Play1Click(QObject* Sender);
  void Pause1Click(QObject* Sender);
  void Stop1Click(QObject* Sender);
  void Exclur1Click(QObject* Sender);
  void MenuItem1Click(QObject* Sender);
  void MenuItem2Click(QObject* Sender);
  void MenuItem3Click(QObject* Sender);
  void MenuItem5Click(QObject* Sender);
  // "Ordenar por tom e BPM": the songs after the list's current one, in the order that mixes
  // best from it, once the user confirms it.
  void OrdenarTomAClick(QObject* Sender);
  void OrdenarTomBClick(QObject* Sender);
  void ListBox1DropFiles(QObject* Sender, const std::vector<std::string>& Paths);
  void ListBox2DropFiles(QObject* Sender, const std::vector<std::string>& Paths);
  void BitBtn1Click(QObject* Sender);
  void BitBtn12Click(QObject* Sender);
  void BitBtn10Click(QObject* Sender);
  void BitBtn16Click(QObject* Sender);
  void OpenDialog1CanClose(QObject* Sender, bool& CanClose);
  void OpenDialog2CanClose(QObject* Sender, bool& CanClose);
  void SaveDialog1CanClose(QObject* Sender, bool& CanClose);
  void SaveDialog2CanClose(QObject* Sender, bool& CanClose);
  // Opens the playlist files named when the program started into deck A, then deck B.
  void OpenStartPlaylists(const std::vector<std::string>& files);
  // Opens playlist files a later start of the program handed over: the window comes to the
  // front, and each list, in order, goes to a deck that is not playing. With no such deck left,
  // deck B's list (then deck A's) is replaced only when the user confirms it.
  void OpenHandedPlaylists(const std::vector<std::string>& files);
  // Recording the set (UMIXER_recording.cpp): what the decks play goes to `path` from now on, in
  // the format its extension names. A file that cannot be recorded is refused with a message;
  // false then.
  bool StartRecording(const std::string& path);
  // Finishes the file; what is recorded stays.
  void StopRecording();
  bool Recording() const { return recorder_ != nullptr; }
  void GravarMixagemClick(QObject* Sender);
  void PararGravacaoClick(QObject* Sender);
  // The headphone cue (UMIXER_cue.cpp): the device the preview plays on instead of the room's,
  // by its name in the device list. False for a name the list does not have.
  bool ChooseCueDevice(const std::string& name);
  void cueDeviceChosen(QObject* Sender);
  // "Pré-escuta" in a deck's list menu: the deck in the headphones as well.
  void PreEscutaAClick(QObject* Sender);
  void PreEscutaBClick(QObject* Sender);
  // "Fone (pré-escuta)" in the output device menu: "Nenhum", then the devices.
  PopupMenu* CueMenu = nullptr;
  // Broadcasting the set (UMIXER_broadcast.cpp): what the decks play is streamed from now on to
  // the Icecast mount at `url` (icecast://USER:PASSWORD@HOST:PORT/MOUNT; the password may come
  // from TURNOVA_BROADCAST_PASSWORD instead), at `quality` or the mount's format's default. An
  // address that is not one is refused with a message; false then. A server that cannot be
  // reached is tried again until it is, the clock panel showing the stream down meanwhile.
  bool StartBroadcast(const std::string& url, std::optional<int> quality = std::nullopt);
  void StopBroadcast();
  Broadcaster* CurrentBroadcast() { return broadcaster_.get(); }
  void TransmitirClick(QObject* Sender);
  void PararTransmissaoClick(QObject* Sender);
  // How a broadcast reaches its server and who pumps it: libshout and a thread of its own on
  // the system clock in the program; tests put a server double in and pump by hand on the
  // scheduler's clock.
  struct BroadcastLink {
    std::function<std::unique_ptr<StreamServer>(const BroadcastAddress&)> server =
        CreateIcecastServer;
    bool ownThread = true;
  };
  BroadcastLink broadcastLink;
  // MIDI controllers (UMIXER_controllers.cpp): every port of `ports` is opened now and taken or
  // let go at each housekeeping tick, each running the mapping file of `folders` that names
  // it. Each wrong file is named once, in a box of its own.
  void StartControllers(MidiPorts& ports, const MappingFolders& folders);
  ControllerHub* Controllers() { return controllers_.get(); }
  // "Controladores..." in the output device menu: the ports and their mappings, and MIDI learn.
  void ControladoresClick(QObject* Sender);
  FileDialog OpenDialog1;
  FileDialog OpenDialog2;
  FileDialog SaveDialog1;
  FileDialog SaveDialog2;

  // Timers: deck A and deck B monitors, housekeeping, preview, clip watcher.
  Timer Timer1;
  Timer Timer2;
  Timer Timer3;
  Timer Timer4;
  Timer Timer5;

  // Deck state.
  bool FadedOutA = false;
  bool FadedOutB = false;
  std::uint8_t TimeModeA = 0;
  std::uint8_t TimeModeB = 0;
  std::int32_t DefaultFrequencyA = 0;
  std::int32_t DefaultFrequencyB = 0;
  DeckGraph GraphA{};
  DeckGraph GraphB{};
  DeckEqSettings EqA{};
  DeckEqSettings EqB{};
  // The output device chosen in the master panel's menu.
  std::uint16_t OutputDeviceIndex = 0;
  // The headphones' device chosen in the same menu; none: the preview plays in the room.
  std::optional<std::uint16_t> CueDeviceIndex;

  // The headphones' device, with the copies of the cued decks on it and no channel of its own:
  // they are owned, and moved, with that device. Declared before the players' mixers so that
  // it outlives the decks' channels that write into it.
  std::unique_ptr<TDSMixer> headphones_;
  // One mixer per player: the preview player, deck A and deck B. Declared after the timers so
  // that they go first; channels still registered with them stop and go with them.
  std::unique_ptr<TDSMixer> mixer_00;
  std::unique_ptr<TDSMixer> mixer_01;
  std::unique_ptr<TDSMixer> mixer_02;
  // The tracks loaded on the players; absent until a player loads one.
  TDSMixerChannel* PreviewChannel = nullptr;
  TDSMixerChannel* ChannelA = nullptr;
  TDSMixerChannel* ChannelB = nullptr;

  // Master panel (UMIXER_master*.cpp): the card's line volumes and balances, its treble and bass,
  // and the output device menu.
  void TrackBar11Change(QObject* Sender);
  // False when the device's volume cannot be read; the outputs are then left as they were.
  bool GetVolumes(std::uint32_t device, std::uint16_t& left, std::uint16_t& right);
  void atualiza_volmaster(std::uint32_t device, TrackBar* slider, bool move);
  void cria_equalizador();
  void atualiza_equalizador(int kind, TrackBar* slider);
  void equaliza(int kind, TrackBar* slider);
  void destroi_equalizador();
  void TrackBar19Change(QObject* Sender);
  void TrackBar20Change(QObject* Sender);
  void device_atual(QObject* Sender);
  // Where cria_equalizador found the last control of each tone kind: destination position,
  // connection position (-1 for the destination's own controls) and control position.
  struct TonePlace {
    QString Destination;
    QString Connection;
    QString Control;
  };
  TonePlace ToneTreble;
  TonePlace ToneBass;
  // Absent before cria_equalizador and after destroi_equalizador.
  std::unique_ptr<TAudioMixer> ToneMixer;

  // Preview player (UMIXER_preview.cpp) and video clips (UMIXER_clips.cpp).
  void BitBtn21Click(QObject* Sender);
  void BitBtn22Click(QObject* Sender);
  void BitBtn23Click(QObject* Sender);
  void BitBtn24Click(QObject* Sender);
  void MenuItem6Click(QObject* Sender);
  void MenuItem7Click(QObject* Sender);
  void MenuItem8Click(QObject* Sender);
  void Fadeout1Click(QObject* Sender);
  void PopupMenu7Popup(QObject* Sender);
  void StringGrid1DblClick(QObject* Sender);
  void mixer_00Stop(TDSMixerChannel* Sender);
  void mixer_00EndFade(TDSMixerChannel* Sender);
  void Timer4Timer(QObject* Sender);
  void Timer5Timer(QObject* Sender);

 private:
  void connectPreviewHandlers();
  // Play of the preview player on `path`: the song plays in place of the one heard before (a
  // clip row as a clip). An empty path only stops what plays.
  void previewSong(const std::string& path);
  void setPreviewButtons(bool play, bool pause, bool stop, bool fade);
  // Stops a preview whose channel failed while playing and shows the failure once.
  void previewFailed(const std::string& message);
  // Plays the clip in the catalog's place.
  void playClip(const std::string& path);
  // Closes the clip, if any, and brings the catalog grid back.
  void endClip();
  // Where the preview's level scan leaves its columns; nothing draws them.
  DeckGraph previewColumns_{};

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The layout, one builder per region (UMIXER_layout_*.cpp).
  void buildDeckLists();
  void buildDecks();
  void buildCatalog();
  void buildCrossfade();
  void buildMaster();
  void setUpTimers();
  std::unique_ptr<TDSMixer> createMixer();
  void connectHandlers();
  void connectMasterHandlers();
  void startMasterPanel();
  // Appends a checkable item for each output device to `menu`, named `namePrefix` and the
  // device's index, whose click runs `onClick`.
  void addDeviceItems(PopupMenu* menu, const QString& namePrefix,
                      void (Tform_mixer::*onClick)(QObject*));
  // Reads the card's volumes, and its tone through the tone mixer, into the panel.
  void readCard();
  // The card went out of reach: the panel waits, disabled, and the housekeeping tick tries the
  // card again until it opens.
  void cardLost();
  void retryCard();
  bool cardLost_ = false;
  const MIXERCONTROL* locateTone(int kind, TrackBar* slider);
  // Moves the sliders of every line and tone control whose value on the card differs from the
  // one the panel knows.
  void followCard();
  void followLines();
  // Hands the mixer the output device chosen in the master panel's menu, and moves it there
  // unless it plays on its present one.
  void selectOutputDevice(TDSMixer& mixer);

  // One deck's list, for the steps both decks share (UMIXER_deck_lists.cpp).
  // Adds the catalog's current row to the deck; a drop also ends the pending drag.
  void addStep(DeckRecord& deck, bool drop = false);
  // A song for a deck list: the name the list shows and its full path.
  struct DeckSong {
    QString name;
    std::string path;
  };
  // The song of a file, shown by its file name.
  static DeckSong songNamedByFile(const std::string& path);
  // The add step: appends the songs in order (until the list is full, which is told), then
  // counts them and loads the deck. The catalog's row, files dropped from another program and
  // the collection's rows all come in this way.
  void addSongs(DeckRecord& deck, const std::vector<DeckSong>& songs);
  // Both add a song to the deck list unless it is full (kDeckListCapacity); false then.
  bool addToDeckList(const DeckRecord& deck, const QString& name, const std::string& path);
  bool appendSong(const DeckRecord& deck, const std::string& path);
  void refreshCounter(const DeckRecord& deck);
  void removeCurrent(const DeckRecord& deck);
  void sortByKeyAndTempo(const DeckRecord& deck);
  void refreshMenu(PopupMenu& menu, BitBtn* play, BitBtn* pause, BitBtn* stop, BitBtn* remove);
  void addDroppedFiles(DeckRecord& deck, const std::vector<std::string>& paths);
  void openPlaylist(DeckRecord& deck, const std::string& file);
  bool showPlaylistDialog(FileDialog& dialog);
  void savePlaylist(const DeckRecord& deck, const std::string& accepted);
  void setClipMode(bool on);
  // The capture after its first checks: what to tell the user at its end, or nothing when the
  // directory window was cancelled.
  std::optional<std::vector<std::string>> captureWith(const std::string& mask);
  void resetCaptureGauge();
  void connectLibraryHandlers();
  // The collection's window and what its actions do (UMIXER_collection.cpp).
  void connectCollectionHandlers();
  void openCollection();
  void openLibraryWindow();
  void rememberLibraryLayout();
  // The collection's rows for deck 1 (A) or 2 (B), added as the catalog's row is.
  void addLibraryRows(int deck, const std::vector<std::string>& paths);
  void libraryRowsReleased(const std::vector<std::string>& paths, const QPoint& global);
  void previewLibraryRow(const std::string& path);
  void addLibraryFolder(QObject* Sender);
  void removeLibraryFolder(const std::string& folder);
  void scanLibrary();
  // The deck whose list lies under a point of the screen and takes drops; none elsewhere.
  DeckRecord* deckListAt(const QPoint& global);
  // Declared in this order so that the scan, whose worker writes the database, ends first.
  std::unique_ptr<CollectionStore> collection_;
  std::unique_ptr<CollectionScan> collectionScan_;

  // Wraps one of this window's handlers for a control's event.
  NotifyEvent handler(void (Tform_mixer::*method)(QObject*));

  // Decks (UMIXER_decks.cpp, UMIXER_monitor.cpp): one implementation run on each deck's record.
  void connectDeckHandlers();
  DeckRecord& deckNumbered(std::int32_t n);
  void loadDeck(DeckRecord& deck);
  void playDeck(DeckRecord& deck);
  void pauseDeck(DeckRecord& deck);
  void stopDeck(DeckRecord& deck);
  void fadeOutDeck(DeckRecord& deck);
  void seekDeck(DeckRecord& deck);
  void playOnDoubleClick(DeckRecord& deck);
  void deckStopped(DeckRecord& deck);
  void setDeckButtons(DeckRecord& deck, bool play, bool pause, bool stop, bool fade);
  void resetDeckMonitor(DeckRecord& deck);
  void tickDeck(DeckRecord& deck);
  void paintGraph(const DeckRecord& deck, int pair, QPainter& canvas) const;
  // Plays the deck's channel with the deck timer on; true when that channel plays on after it.
  bool startChannel(DeckRecord& deck, std::uint64_t delayFrames = 0);
  // Stops a deck whose channel failed while playing and shows the failure once.
  void deckFailed(DeckRecord& deck, const std::string& message);
  // Stops a failed deck's channel and shows the deck loaded.
  void settleFailedDeck(DeckRecord& deck);
  // The engine's events on the players' mixers, counted while they run.
  TDSMixer::TNotifyEvent engineEvent(void (Tform_mixer::*method)(TDSMixerChannel*));
  // Shows a box at once, or, while an engine event runs, once the outermost one has returned.
  void tellUser(std::function<void()> box);
  // Puts `channel` in the player's place; the channel it held goes once no engine event runs.
  void replaceChannel(TDSMixerChannel*& player, TDSMixerChannel* channel);
  // What waits for the engine events to end: the replaced channels and the boxes held back.
  void scheduleAfterEngineEvents();
  void runAfterEngineEvents();
  void releaseReplacedChannels();
  // Auto Mix: the trigger a deck's tick evaluates first, and the continuous-play step of a
  // deck's stop handler (true when it started the deck again).
  void connectAutoMixHandlers();
  DeckRecord& otherDeck(const DeckRecord& deck);
  void autoMixTrigger(DeckRecord& deck);
  // The trigger's hand-over from a deck whose channel stands within the mix time of its end.
  void handOverIfDue(DeckRecord& deck);
  bool continuousPlay(DeckRecord& deck);
  // The Auto Mix options: read from the settings at start, written back when clicked.
  void connectAutoMixOptions();
  // The beat-matched hand-over from `deck`; false when its track and the other deck's cannot
  // be matched, and the plain one runs instead.
  bool beatHandOverIfDue(DeckRecord& deck);
  // The tempo return of a deck started on the beat, step by step on its ticks.
  void returnTempo(DeckRecord& deck);
  // Where the deck's track is heard to end (ms): its last audible moment with "Pular silêncios"
  // checked and known, else its file's end.
  std::int64_t audibleEndMs(const DeckRecord& deck) const;
  // The next Play of the deck starts at the track's first audible moment, when silences are
  // skipped and it stands at the start.
  void skipLeadingSilence(DeckRecord& deck);
  // The deck's gain to the target loudness with "Igualar volumes" checked, else 0 dB.
  void applyLevel(DeckRecord& deck);
  // Mixing in time (UMIXER_sync.cpp).
  void connectSyncHandlers();
  void lookUpAnalysis(DeckRecord& deck);
  void syncDeck(DeckRecord& deck);
  // The frequency the deck plays at (or will, as its next Play starts it).
  std::uint32_t frequencyOf(const DeckRecord& deck) const;
  // The output frames a Play of the deck waits to fall on the other deck's next beat (0 when it
  // need not or cannot).
  std::uint64_t beatStartDelay(DeckRecord& deck);
  // Sets the deck's frequency as its slider's move would.
  void setDeckFrequency(DeckRecord& deck, std::uint32_t frequency);
  void keepDeckInStep(DeckRecord& deck);
  // The deck's EQ (UMIXER_eq.cpp): on its channel, and shown in its window when it is open.
  void connectEqHandlers();
  void applyEq(DeckRecord& deck);
  void openDeckEq(DeckRecord& deck);

  // Crossfade (UMIXER_crossfade.cpp).
  void connectCrossfadeHandlers();

  ConsoleServices services_;
  const TrackAnalysisSource* analyses_ = nullptr;
  std::unique_ptr<DeckRecord> deckA_;
  std::unique_ptr<DeckRecord> deckB_;
  // How many engine events of the players' mixers are running (they nest). Channels replaced
  // and boxes asked for meanwhile wait until none is: the code that raised the event (a mixer's
  // tick, a handler that stopped a channel) has then finished its work before timers run on
  // under a box, and nothing is freed under it.
  int engineEvents_ = 0;
  std::vector<TDSMixerChannel*> replacedChannels_;
  std::vector<std::function<void()>> heldBoxes_;

  // The sound output's watch (UMIXER_output.cpp), run by the housekeeping tick.
  void watchOutputs();
  void outputLost(TDSMixer& mixer, const std::string& reason);
  void outputBack(TDSMixer& mixer);
  void fallBackToDefaultDevice(TDSMixer& mixer);
  // Whether the mixer's output is the headphones' (their copies of the decks, or the preview
  // while headphones are chosen).
  bool playsInHeadphones(const TDSMixer& mixer) const;
  void returnToChosenDevice(TDSMixer& mixer);
  // Shows `text` in the output's box. While a box is pending or open, a loss adds nothing (the
  // open box stands for it) and any other news waits for the box to be answered.
  void tellAboutOutput(const std::string& text, bool isLoss);
  // Each lost output and the tick count when it was lost.
  std::map<TDSMixer*, std::uint32_t> lostOutputs_;
  // Each player's output on the default device because the device chosen for it went away, and
  // the index of that device, which it returns to once it is back.
  std::map<TDSMixer*, int> fallenBack_;
  // Whether the room's chosen device is away: a player opened meanwhile plays on the default.
  bool roomDeviceAway() const;
  bool previewHeldByLostOutput_ = false;
  Scheduler::Handle outputBoxCall_ = 0;
  std::string outputBoxText_;
  std::optional<std::string> nextOutputBox_;
  Scheduler::Handle afterEventsCall_ = 0;
  // The last volume read from or left on each auxiliary device, and on each tone kind: what a
  // change notification is compared with, to tell another program's changes from the panel's.
  std::array<std::optional<std::uint32_t>, 7> knownVolumes_;
  std::array<std::optional<std::uint32_t>, 4> knownTones_;

  // Recording (UMIXER_recording.cpp): the decks' devices feed the tap from the start.
  void attachMasterTap();
  void detachMasterTap();
  void buildRecordingMenu();
  void buildCueMenu();
  // Puts the deck's track in the headphones, or takes it out, as its "Pré-escuta" and the
  // headphones' device say.
  void applyCue(DeckRecord& deck);
  // Without headphones chosen there is nowhere else to hear a deck: its "Pré-escuta" is off.
  void refreshCueItem(const DeckRecord& deck);
  // The clock panel: the time of day, with a red mark while a recording runs, or the broadcast's
  // time on air; its hint says what runs.
  void showClock();
  std::unique_ptr<MasterTap> masterTap_;
  std::unique_ptr<Recorder> recorder_;
  std::string recordingPath_;
  QFrame* recordingMark_ = nullptr;
  MenuItem* stopRecordingItem_ = nullptr;

  // Broadcasting (UMIXER_broadcast.cpp).
  void buildBroadcastMenu();
  BroadcastFields rememberedBroadcast();
  void rememberBroadcast(const BroadcastFields& fields);
  // Streams to `address` from now on, whichever way it was given.
  void startBroadcast(const BroadcastAddress& address, std::optional<int> quality);
  // A deck made its track audible: the stream's title becomes the track's name.
  void announceTrack(const DeckRecord& deck);
  // What the clock panel shows of the broadcast: whether the stream is down, and the tip that
  // says where it goes (and why it is down); nothing while no broadcast runs.
  struct BroadcastMark {
    bool down;
    QString tip;
  };
  std::optional<BroadcastMark> broadcastMark() const;
  std::unique_ptr<Broadcaster> broadcaster_;
  std::string broadcastShown_;
  std::string lastAudibleTitle_;
  MenuItem* stopBroadcastItem_ = nullptr;
  SystemClock broadcastClock_;

  // Controllers (UMIXER_controllers.cpp): the actions run the controls' own handlers.
  class ControllerActions;
  MappingFolders mappingFolders_;
  QWidget* controllersDialog_ = nullptr;
  std::unique_ptr<ControllerActions> controllerActions_;
  // Declared after the actions it runs, so that it goes first.
  std::unique_ptr<ControllerHub> controllers_;
};

}  // namespace turnova
