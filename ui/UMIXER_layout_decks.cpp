// The two deck players: track name, digital time display, position and level, the two graph
// boxes, the volume, balance and frequency sliders, the transport buttons and Loop.

#include "ui/UMIXER.h"
#include "ui/UMIXER_layout.h"

namespace turnova {
namespace {

// Describes one deck player so that both decks share the same building code. buildDecks lists the
// window's fields, the place and two sizes for each deck; buildPlayer creates the controls, stores
// them through the Named references and sets their first state. The values are matched by
// position, and many neighbours have the same type, so a swapped pair compiles and puts a control
// in the wrong role. Code that uses these fields must run after buildDecks.
struct DeckPlayer {
  Named<Panel> panel;
  QRect place;
  Named<BitBtn> play, pause, stop, fade;
  Named<CheckBox> loop;
  Named<TrackBar> volume, pan, frequency, position;
  Named<PopupMenu> frequencyMenu;
  Named<MenuItem> defaultFrequency;
  Named<MenuItem> keyLock;
  Named<MenuItem> keyLockQuality;
  Named<MenuItem> eq;
  Named<MenuItem> sync;
  Named<MenuItem> playOnBeat;
  Named<Label> time, total, frequencyLabel, trackName;
  Named<ProgressBar> positionBar, levelMeter;
  Named<PaintBox> graphLeft, graphRight;
  // Width of the level meter, which buildPlayer centres in a panel 234 wide.
  int levelWidth;
  // Height of both graphs. They start 17 below the top of a box 84 high, so 63 ends at 80 and 61
  // at 78; more than 67 would be cut off.
  int graphHeight;
};

// The box is returned but not stored in a window field; it serves as the parent of its graph,
// whose coordinates count from the box's corner.
GroupBox* graphBox(QWidget* parent, const QString& title, const QRect& geometry) {
  GroupBox* box = frame(parent, title, geometry);
  set_background(*box, colors::kBlack);
  set_text_color(*box, colors::kAqua);
  return box;
}

// Child coordinates count from the deck's own panel, so moving a player takes a change of
// deck.place alone. Its size is another matter: the numbers below assume 234 by 304.
void buildPlayer(Tform_mixer& form, const DeckPlayer& deck) {
  Panel* panel = place(deck.panel, new Panel, &form, deck.place);
  set_background(*panel, colors::kDeck);
  set_text_color(*panel, colors::kWhite);

  Label* name = place(deck.trackName, new Label(QStringLiteral("Música:")), panel, {4, 4, 226, 18});
  name->setFont(sans_font(11, true));
  set_background(*name, colors::kBlack);
  set_text_color(*name, colors::kYellow);
  name->setIndent(4);
  hint(name, QStringLiteral("Música que está selecionada"));

  // The digital display: elapsed or remaining time, total time and frequency.
  auto* display = new Panel(panel);
  // This panel has no window field or object name. The labels inside are placed from its corner:
  // the elapsed time runs from 6 to 124, and the second column starts at 130.
  display->setGeometry(4, 24, 226, 58);
  display->SetBevels(Bevel::Lowered, Bevel::None);
  set_background(*display, colors::kBlack);
  set_text_color(*display, colors::kLime);
  Label* time = place(deck.time, new Label(QStringLiteral("00:00")), display, {6, 6, 118, 46});
  time->setFont(digital_font(29));
  time->setCursor(Qt::PointingHandCursor);
  hint(time, QStringLiteral("Modo de Tempo"));
  caption(display, QStringLiteral("Duração:"), {130, 3, 90, 13});
  Label* total = place(deck.total, new Label(QStringLiteral("00:00")), display, {130, 15, 92, 24});
  total->setFont(digital_font(19));
  hint(total, QStringLiteral("Tempo Total da Música"));
  // caption returns the new label, so its font can be changed here without keeping a pointer. The
  // text ends at 130 + 58 = 188, exactly where the frequency value begins.
  caption(display, QStringLiteral("Frequencia:"), {130, 41, 58, 13})->setFont(sans_font(10));
  Label* frequency =
      place(deck.frequencyLabel, new Label(QStringLiteral("00000")), display, {188, 41, 34, 13});
  frequency->setFont(sans_font(10));
  hint(frequency, QStringLiteral("Frequencia em Hz"));

  TrackBar* position = place(deck.position, new TrackBar(Qt::Horizontal), panel, {4, 84, 226, 20});
  // The slider starts with a range of 0 to 10 and disabled, so it cannot be dragged in this first
  // state.
  position->setRange(0, 10);
  position->SetManualTicks(QSlider::TicksBelow);
  position->setEnabled(false);
  hint(position, QStringLiteral("Posicionador de Música"));

  ProgressBar* progress =
      place(deck.positionBar, new ProgressBar(Qt::Horizontal), panel, {6, 106, 222, 15});
  progress->SetColors(QColor(0, 150, 255), QColor(20, 20, 24));
  // Integer division centres the meter: a width of 219 gives (234 - 219) / 2 = 7, with one pixel
  // more on the right, while 214 gives 10 on both sides. The 234 is the panel width written out,
  // so it must change along with deck.place.
  ProgressBar* level = place(deck.levelMeter, new ProgressBar(Qt::Horizontal), panel,
                             {(234 - deck.levelWidth) / 2, 123, deck.levelWidth, 16});
  level->SetColors(colors::kLime, colors::kBlack);

  // The two graph boxes share the panel's width: the left one ends at 4 + 111 = 115, and the right
  // one runs from 119 to 230, the same right edge as the name and the display.
  GroupBox* left = graphBox(panel, QStringLiteral("Left"), {4, 141, 111, 84});
  PaintBox* graphLeft = place(deck.graphLeft, new PaintBox, left, {5, 17, 101, deck.graphHeight});
  hint(graphLeft, QStringLiteral("Gráfico do Canal Esquerdo"));
  GroupBox* right = graphBox(panel, QStringLiteral("Right"), {119, 141, 111, 84});
  PaintBox* graphRight =
      place(deck.graphRight, new PaintBox, right, {5, 17, 101, deck.graphHeight});
  hint(graphRight, QStringLiteral("Gráfico do Canal Direito"));

  // The volume box is as tall as the balance and frequency boxes together: it ends at 227 + 75 =
  // 302, and the frequency box at 265 + 37 = 302.
  GroupBox* volumeBox = frame(panel, QStringLiteral("Vol"), {4, 227, 40, 75});
  TrackBar* volume = place(deck.volume, new TrackBar(Qt::Vertical), volumeBox, {6, 15, 28, 57});
  // The range is set before the position because a Qt slider holds its value within the current
  // range; with the default of 0 to 99, -10000 could not be kept. The volume thus starts at the
  // low end.
  volume->setRange(-10000, 0);
  volume->SetPosition(-10000);
  volume->setTickPosition(QSlider::TicksBothSides);
  volume->setTickInterval(1000);
  // Page steps equal the tick interval, so one page moves the slider by one mark: ten steps cover
  // the whole range.
  volume->setPageStep(1000);
  volume->setCursor(Qt::PointingHandCursor);
  volume->setEnabled(false);
  hint(volume, QStringLiteral("Controle de Volume do Canal"));

  GroupBox* panBox = frame(panel, QStringLiteral("Balanço"), {48, 227, 110, 37});
  TrackBar* pan = place(deck.pan, new TrackBar(Qt::Horizontal), panBox, {4, 14, 102, 20});
  pan->setRange(-10000, 10000);
  // Zero is the middle of the range and so means no shift to either side. With marks every 2000
  // there are five steps from the middle to each end.
  pan->SetPosition(0);
  pan->setTickPosition(QSlider::TicksBelow);
  pan->setTickInterval(2000);
  pan->setPageStep(2000);
  pan->setEnabled(false);
  hint(pan, QStringLiteral("Balanço Independente (pan)"));

  GroupBox* frequencyBox = frame(panel, QStringLiteral("Frequencia"), {48, 265, 110, 37});
  TrackBar* pitch =
      place(deck.frequency, new TrackBar(Qt::Horizontal), frequencyBox, {4, 14, 102, 20});
  // The lower limit is 100, so the slider can never give a frequency of zero. Paging up from 100
  // reaches 10100, 20100 and so on to 90100; the next page would pass the end and stops at 99999.
  pitch->setRange(100, 99999);
  pitch->SetPosition(100);
  pitch->setTickPosition(QSlider::TicksBelow);
  pitch->setTickInterval(10000);
  pitch->setPageStep(10000);
  pitch->setEnabled(false);
  hint(pitch, QStringLiteral("Frequencia da música"));
  // The menu belongs to the panel but is attached to the frequency slider at the end, so it opens
  // from there and not from the whole deck.
  PopupMenu* menu = make_menu(deck.frequencyMenu, panel);
  add_item(deck.defaultFrequency, menu, QStringLiteral("Frequencia Padrão"));
  // Key lock, its quality and play on beat are states, so they are checkable and start unticked;
  // the other three items are plain commands.
  add_item(deck.keyLock, menu, QStringLiteral("Manter tom"))->setCheckable(true);
  add_item(deck.keyLockQuality, menu, QStringLiteral("Qualidade alta"))->setCheckable(true);
  add_item(deck.eq, menu, QStringLiteral("Equalizador..."));
  add_item(deck.sync, menu, QStringLiteral("Sincronizar"));
  add_item(deck.playOnBeat, menu, QStringLiteral("Tocar na batida"))->setCheckable(true);
  menu->AttachTo(*pitch);

  struct Transport {
    Named<BitBtn> button;
    Glyph glyph;
    const char* hint;
    QRect geometry;
  };
  // The buttons form two rows of two. Columns are 35 apart for a width of 33 and rows 27 apart for
  // a height of 25, which leaves gaps of 2 both ways. The lower row ends at 257 + 25 = 282, just
  // above the Loop box at 284.
  for (const Transport& t : {Transport{deck.play, Glyph::Play, "Play", {162, 230, 33, 25}},
                             Transport{deck.pause, Glyph::Pause, "Pause", {197, 230, 33, 25}},
                             Transport{deck.stop, Glyph::Stop, "Stop", {162, 257, 33, 25}},
                             Transport{deck.fade, Glyph::Fade, "Fade out", {197, 257, 33, 25}}}) {
    BitBtn* button = place(t.button, new BitBtn(QString(), t.glyph), panel, t.geometry);
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    // Like the sliders and Loop, the transport buttons start disabled, so a newly built deck takes
    // no playing commands.
    button->setEnabled(false);
    hint(button, QString::fromLatin1(t.hint));
  }

  CheckBox* loop =
      place(deck.loop, new CheckBox(QStringLiteral("Loop")), panel, {164, 284, 66, 18});
  loop->setEnabled(false);
  hint(loop, QStringLiteral("Toca novamente a música selecionada"));
}

}  // namespace

// Both players are 234 by 304 and start at y 244, directly below the list counters, which end at
// 218 + 25 = 243.
void Tform_mixer::buildDecks() {
  buildPlayer(*this, DeckPlayer{NAMED(Panel1),
                                QRect(1, 244, 234, 304),
                                NAMED(BitBtn2),
                                NAMED(BitBtn3),
                                NAMED(BitBtn4),
                                NAMED(BitBtn5),
                                NAMED(checkLoop),
                                NAMED(trackVolume),
                                NAMED(trackPan),
                                NAMED(trackFrequencia),
                                NAMED(TrackBar1),
                                NAMED(PopupMenu3),
                                NAMED(FrequenciaPadro2),
                                NAMED(ManterTomA),
                                NAMED(QualidadeAltaA),
                                NAMED(EqualizadorA),
                                NAMED(SincronizarA),
                                NAMED(TocarNaBatidaA),
                                NAMED(Label1),
                                NAMED(Label3),
                                NAMED(Label11),
                                NAMED(Label2),
                                NAMED(pbPosition),
                                NAMED(Pbarvu),
                                NAMED(paintboxLeft),
                                NAMED(paintboxRight),
                                219,
                                63});
  // The numbers in the field names do not follow their roles. The sliders are given as volume,
  // pan, frequency and position, which here are TrackBar3, TrackBar2, TrackBar4 and TrackBar5;
  // TrackBar1 is the first deck's position. The bars are crossed too: ProgressBar2 shows the
  // position and ProgressBar1 the level. Sorting these lines by number would mix up the controls
  // without a compile error.
  buildPlayer(*this, DeckPlayer{NAMED(Panel5),
                                QRect(552, 244, 234, 304),
                                NAMED(BitBtn6),
                                NAMED(BitBtn7),
                                NAMED(BitBtn8),
                                NAMED(BitBtn9),
                                NAMED(CheckBox1),
                                NAMED(TrackBar3),
                                NAMED(TrackBar2),
                                NAMED(TrackBar4),
                                NAMED(TrackBar5),
                                NAMED(PopupMenu2),
                                NAMED(FrequenciaPadro1),
                                NAMED(ManterTomB),
                                NAMED(QualidadeAltaB),
                                NAMED(EqualizadorB),
                                NAMED(SincronizarB),
                                NAMED(TocarNaBatidaB),
                                NAMED(Label23),
                                NAMED(Label24),
                                NAMED(Label26),
                                NAMED(Label28),
                                NAMED(ProgressBar2),
                                NAMED(ProgressBar1),
                                NAMED(PaintBox1),
                                NAMED(PaintBox2),
                                214,
                                61});
}

}  // namespace turnova
