// The crossfade panel: crossfader, volume gauges, mix buttons, Auto Mix and the mix time.

#include "ui/UMIXER.h"
#include "ui/UMIXER_layout.h"

namespace turnova {
namespace {

// The range, -10000 to 0, is the one buildPlayer gives the deck volume sliders. Progress 0 is
// therefore the maximum, not an empty gauge.
Gauge* volumeGauge(Named<Gauge> slot, QWidget* parent, const QRect& geometry, const char* tip) {
  Gauge* gauge = place(slot, new Gauge(Qt::Vertical), parent, geometry);
  gauge->SetMinValue(-10000);
  gauge->SetMaxValue(0);
  gauge->SetProgress(0);
  gauge->SetColors(colors::kRed, colors::kYellow);
  hint(gauge, QString::fromUtf8(tip));
  return gauge;
}

// Runs from 0 to 100 and starts empty, unlike volumeGauge, where 0 is the top.
ProgressBar* volumeBar(Named<ProgressBar> slot, QWidget* parent, const QRect& geometry) {
  ProgressBar* bar = place(slot, new ProgressBar(Qt::Vertical), parent, geometry);
  bar->setRange(0, 100);
  bar->SetPosition(0);
  bar->SetColors(colors::kLime, colors::kBlack);
  return bar;
}

}  // namespace

// Lays the panel out as a mirror, with equal margins left and right. In the 312 pixels the left
// bar begins at 4 and the right one ends at 298 + 10 = 308; Mix A begins at 20 and Mix B ends at
// 240 + 52 = 292. When one side moves, the other has to follow.
void Tform_mixer::buildCrossfade() {
  Panel* panel = place(NAMED(Panel11), new Panel, this, {238, 335, 312, 106});

  volumeBar(NAMED(ProgressBar5), panel, {4, 4, 10, 98});
  volumeBar(NAMED(ProgressBar6), panel, {298, 4, 10, 98});

  Label* title =
      place(NAMED(Label31), new Label(QStringLiteral("Cross Fade")), panel, {106, 4, 100, 16});
  title->setAlignment(Qt::AlignCenter);
  title->setFont(sans_font(11, true));
  set_text_color(*title, colors::kBlue);

  TrackBar* fader =
      place(NAMED(TrackBar18), new TrackBar(Qt::Horizontal), panel, {76, 20, 160, 30});
  // Position 10000 is the middle of the range, so the fader starts between the two decks. The tick
  // interval spans the whole range, which leaves marks at the two ends.
  fader->setRange(0, 20000);
  fader->SetPosition(10000);
  fader->setSingleStep(100);
  fader->setPageStep(10);
  fader->setTickPosition(QSlider::TicksBothSides);
  fader->setTickInterval(20000);
  fader->setCursor(Qt::PointingHandCursor);
  hint(fader, QStringLiteral("Cross Fade "));
  PopupMenu* menu = make_menu(NAMED(PopupMenu4), fader);
  add_item(NAMED(FadePadro1), menu, QStringLiteral("Fade Padrão "));
  menu->AttachTo(*fader);

  // The caption names the deck that is mixed in: Mix A goes from B to A.
  SpeedButton* mixA =
      place(NAMED(SpeedButton1), new SpeedButton(QStringLiteral("Mix A"), Glyph::Play), panel,
            {20, 6, 52, 44});
  hint(mixA, QStringLiteral("Mixar de B para A"));
  SpeedButton* mixB =
      place(NAMED(SpeedButton2), new SpeedButton(QStringLiteral("Mix B"), Glyph::Play), panel,
            {240, 6, 52, 44});
  hint(mixB, QStringLiteral("Mixar de A para B"));

  volumeGauge(NAMED(Gauge1), panel, {20, 56, 14, 46}, "Altura do Canal Esquerdo");
  volumeGauge(NAMED(Gauge2), panel, {278, 56, 14, 46}, "Altura do canal Direito");

  CheckBox* autoMix =
      place(NAMED(CheckBox2), new CheckBox(QStringLiteral("Auto Mix")), panel, {44, 66, 96, 18});
  autoMix->setChecked(true);
  hint(autoMix, QStringLiteral("mixagem de Canal automática"));
  MaskEdit* mixTime = place(NAMED(MaskEdit1), new MaskEdit(5), panel, {150, 60, 64, 28});
  mixTime->setText(QStringLiteral("5000"));
  // Read-only stops typing but not setText, so code can still change the time; the spin button
  // beside it is offered for that.
  mixTime->setReadOnly(true);
  mixTime->setFont(sans_font(16, true));
  mixTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  hint(mixTime, QStringLiteral("Valor atual do Tempo de Mixagem"));
  SpinButton* spin = place(NAMED(SpinButton1), new SpinButton, panel, {216, 60, 18, 28});
  hint(spin, QStringLiteral("Controle de Tempo de Mixagem"));
}

}  // namespace turnova
