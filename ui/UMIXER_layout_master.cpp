// The master panel: the sound card's line volumes and balances, treble and bass, the master
// level bars, the clock and the output device menu.

#include <QPalette>

#include "ui/UMIXER.h"
#include "ui/UMIXER_layout.h"

namespace turnova {
namespace {

TrackBar* lineSlider(Named<TrackBar> slot, QWidget* parent, const QRect& geometry) {
  TrackBar* slider = place(slot, new TrackBar(Qt::Vertical), parent, geometry);
  slider->setRange(-15, 0);
  slider->SetPosition(0);
  slider->setTickPosition(QSlider::TicksBothSides);
  slider->setTickInterval(1);
  slider->setPageStep(1);
  slider->setCursor(Qt::PointingHandCursor);
  return slider;
}

ProgressBar* levelBar(Named<ProgressBar> slot, QWidget* parent, const QRect& geometry) {
  ProgressBar* bar = place(slot, new ProgressBar(Qt::Vertical), parent, geometry);
  bar->setRange(0, 64000);
  bar->SetPosition(1000);
  bar->SetColors(colors::kLime, colors::kBlack);
  return bar;
}

}  // namespace

void Tform_mixer::buildMaster() {
  Panel* panel = place(NAMED(Panel9), new Panel, this, {238, 443, 312, 106});
  GroupBox* group = place(NAMED(GroupBox13), new GroupBox(QString()), panel, {2, 1, 308, 104});
  // A disabled panel (no sound card's mixer, or the card out of reach) greys its captions, which
  // the style would otherwise draw in the colour of the panel's face.
  QPalette greyed = group->palette();
  greyed.setColor(QPalette::Disabled, QPalette::WindowText, colors::kGrey);
  group->setPalette(greyed);

  levelBar(NAMED(ProgressBar4), group, {4, 6, 10, 92});
  levelBar(NAMED(ProgressBar3), group, {294, 6, 10, 92});

  struct Line {
    Named<TrackBar> slider;
    const char* hint;
  };
  int x = 18;
  for (const Line& line :
       {Line{NAMED(TrackBar6), "Volume Master"}, Line{NAMED(TrackBar7), "Volume de Onda (Mp3)"},
        Line{NAMED(TrackBar8), "Volume MIDI"}, Line{NAMED(TrackBar9), "Volume do CD"},
        Line{NAMED(TrackBar10), "Entrada de Linha"},
        Line{NAMED(TrackBar11), "Entrada de Microfone"},
        Line{NAMED(TrackBar12), "Volume do Alto-Falante do Pc"}}) {
    TrackBar* slider = lineSlider(line.slider, group, {x, 4, 22, 62});
    slider->setEnabled(false);
    hint(slider, QString::fromUtf8(line.hint));
    x += 24;
  }
  x = 16;
  for (Named<TrackBar> balance : {NAMED(TrackBar13), NAMED(TrackBar14), NAMED(TrackBar15),
                                  NAMED(TrackBar16), NAMED(TrackBar17)}) {
    TrackBar* slider = place(balance, new TrackBar(Qt::Horizontal), group, {x, 68, 26, 28});
    slider->setRange(1, 11);
    slider->SetPosition(6);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(5);
    hint(slider, QStringLiteral("Balanço"));
    x += 24;
  }

  TrackBar* treble = lineSlider(NAMED(TrackBar19), group, {190, 4, 22, 62});
  hint(treble, QStringLiteral("Master Agudos (Treble) "));
  TrackBar* bass = lineSlider(NAMED(TrackBar20), group, {214, 4, 22, 62});
  hint(bass, QStringLiteral("Master Graves (Bass)"));
  Label* equaliser =
      place(NAMED(Label32), new Label(QStringLiteral("Equalizador")), group, {182, 70, 62, 14});
  equaliser->setAlignment(Qt::AlignCenter);

  Panel* clock = place(NAMED(Panel10), new Panel, group, {240, 40, 52, 20});
  clock->SetCaption(QStringLiteral("00:00:00"));
  clock->SetBevels(Bevel::Lowered, Bevel::None);
  hint(clock, QStringLiteral("Hora atual do Sistema"));
  // The clock tells the time on a disabled panel too (a machine without a sound card's mixer):
  // its text keeps the enabled colour there.
  QPalette readable = clock->palette();
  readable.setColor(QPalette::Disabled, QPalette::WindowText,
                    readable.color(QPalette::Active, QPalette::WindowText));
  clock->setPalette(readable);

  make_menu(NAMED(PopupMenu1), group)->AttachTo(*group);
}

}  // namespace turnova
