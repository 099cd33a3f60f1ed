/*
 * Converts between knob positions and EQ settings and builds the window that displays them.
 * Settings enter through Show, which turns each band's dB and the filter value into positions and
 * texts; EqKnobDb and FilterKnobValue go the other way, for whoever listens to the knobs. The
 * constructor connects no signals, so a user's move does not by itself change a text: that takes
 * another call of Show.
 */
#include "ui/deck_eq_window.h"

#include <QGridLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace turnova {

namespace {

constexpr int kKnobEnd = 100;

QString GainText(double db, bool killed) {
  if (killed || std::isinf(db)) return QStringLiteral("−∞ dB");
  // Under 0.05 dB the single decimal would round to a signed zero such as "+0,0 dB".
  if (std::abs(db) < 0.05) return QStringLiteral("0 dB");
  return QStringLiteral("%1%2 dB")
      .arg(db > 0 ? QStringLiteral("+") : QString())
      .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(db, 'f', 1));
}

QString FilterText(double value) {
  if (value == 0) return QStringLiteral("Desligado");
  const auto hz = static_cast<int>(std::lround(FilterCutoffHz(value)));
  return (value < 0 ? QStringLiteral("Passa-baixa %1 Hz") : QStringLiteral("Passa-alta %1 Hz"))
      .arg(hz);
}

// The symmetric range puts 0, flat or off, in the middle. `notches` is the distance wanted between
// notches in pixels, not a count.
QDial* Knob(int notches) {
  auto* dial = new QDial;
  dial->setRange(-kKnobEnd, kKnobEnd);
  dial->setNotchesVisible(true);
  dial->setNotchTarget(notches);
  dial->setFixedSize(56, 56);
  return dial;
}

}  // namespace

// 50 gives half of kMaxGainDb; -50 leaves a level of 0.5 and gives 40 * log10(0.5), about -12 dB.
// At -100 the level is 0 and the logarithm minus infinity, which GainText prints as −∞.
double EqKnobDb(int position) {
  position = std::clamp(position, -kKnobEnd, kKnobEnd);
  if (position >= 0) return DeckEqSettings::kMaxGainDb * position / kKnobEnd;
  const double level = static_cast<double>(kKnobEnd + position) / kKnobEnd;
  return 40 * std::log10(level);
}

// Inverse of EqKnobDb, to the nearest position: -12 dB gives 100 * 10^(-0.3), about 50, less 100,
// so -50. Minus infinity makes the power 0 and lands on -100. NaN is caught first because lround
// has no defined result for it.
int EqKnobPosition(double db) {
  if (std::isnan(db)) return 0;
  if (db >= 0) {
    return static_cast<int>(std::lround(std::min(db, DeckEqSettings::kMaxGainDb) * kKnobEnd /
                                        DeckEqSettings::kMaxGainDb));
  }
  return static_cast<int>(std::lround(kKnobEnd * std::pow(10.0, db / 40))) - kKnobEnd;
}

double FilterKnobValue(int position) {
  return static_cast<double>(std::clamp(position, -kKnobEnd, kKnobEnd)) / kKnobEnd;
}

int FilterKnobPosition(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::lround(std::clamp(value, -1.0, 1.0) * kKnobEnd));
}

DeckEqWindow::DeckEqWindow(const QString& title, QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(title);
  auto* grid = new QGridLayout(this);
  const QString names[] = {QStringLiteral("Graves"), QStringLiteral("Médios"),
                           QStringLiteral("Agudos")};
  for (int band = 0; band < kEqBands; ++band) {
    auto* name = new QLabel(names[band]);
    name->setAlignment(Qt::AlignCenter);
    grid->addWidget(name, 0, band);
    gains[band] = Knob(8);
    gains[band]->setObjectName(QStringLiteral("eqGain%1").arg(band));
    gains[band]->setToolTip(QStringLiteral("%1: de −∞ a +6 dB").arg(names[band]));
    grid->addWidget(gains[band], 1, band, Qt::AlignCenter);
    gainTexts[band] = new QLabel;
    gainTexts[band]->setAlignment(Qt::AlignCenter);
    grid->addWidget(gainTexts[band], 2, band);
    kills[band] = new QPushButton(QStringLiteral("Kill"));
    kills[band]->setObjectName(QStringLiteral("eqKill%1").arg(band));
    kills[band]->setCheckable(true);
    kills[band]->setToolTip(QStringLiteral("Tira a faixa: %1").arg(names[band]));
    grid->addWidget(kills[band], 3, band);
  }
  auto* name = new QLabel(QStringLiteral("Filtro"));
  name->setAlignment(Qt::AlignCenter);
  grid->addWidget(name, 0, kEqBands);
  filter = Knob(10);
  filter->setObjectName(QStringLiteral("eqFilter"));
  filter->setToolTip(QStringLiteral("Passa-baixa à esquerda, passa-alta à direita"));
  grid->addWidget(filter, 1, kEqBands, Qt::AlignCenter);
  filterText = new QLabel;
  filterText->setAlignment(Qt::AlignCenter);
  filterText->setMinimumWidth(120);
  grid->addWidget(filterText, 2, kEqBands);
  // The labels are still empty here, so the filter text's minimum width has to be set before the
  // size is fixed.
  setFixedSize(sizeHint());
  Show(DeckEqSettings{});
}

void DeckEqWindow::Show(const DeckEqSettings& settings) {
  for (int band = 0; band < kEqBands; ++band) {
    const QSignalBlocker quietKnob(gains[band]);
    const QSignalBlocker quietKill(kills[band]);
    gains[band]->setValue(EqKnobPosition(settings.gainDb[band]));
    kills[band]->setChecked(settings.kill[band]);
    // The text is made from the setting, not from the knob's rounded position; a killed band reads
    // −∞ while its knob keeps the gain.
    gainTexts[band]->setText(GainText(settings.gainDb[band], settings.kill[band]));
  }
  const QSignalBlocker quietFilter(filter);
  filter->setValue(FilterKnobPosition(settings.filter));
  filterText->setText(FilterText(settings.filter));
}

}  // namespace turnova
