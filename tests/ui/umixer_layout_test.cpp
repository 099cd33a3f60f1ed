// The console's face: panels at their places, controls with the settings the window defines.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <optional>

#include "tests/ui/console_fixture.h"
#include "tests/ui/track_bar_marks.h"

namespace turnova {
namespace {

using ConsoleLayout = ConsoleTest;

// Checks the console window as the fixture hands it over: its fixed size and colour, the places of
// the panels, the start-up state of a sample of controls, tick marks, context menus and display
// fonts. Several tests are tables of expected values walked by one loop, which finds each widget
// by object name and puts that name in SCOPED_TRACE, so a failure tells which row broke. captionOf
// and rangeOf hide the differences between widget classes, so that one table can hold buttons,
// labels, sliders and gauges. No test here moves a control, so a changed default shows up directly
// as a failed row.
TEST_F(ConsoleLayout, IsTheFixedSilverConsoleWindow) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Sorvelo Turnova 3.0"));
  EXPECT_EQ(form->size(), QSize(788, 551));
  // Equal minimum and maximum sizes are what keeps the user from resizing a Qt window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(ConsoleLayout, TopLevelPanelsSitAtTheirPlaces) {
  const struct {
    const char* name;
    // x, y, width and height: Panel5 at 552, 244 with 234 x 304 ends at 786, 548, inside the 788 x
    // 551 window.
    QRect place;
  } panels[] = {
      {"Panel15", {1, 2, 234, 215}},    {"Panel12", {2, 218, 234, 25}},
      {"Panel1", {1, 244, 234, 304}},   {"Panel16", {552, 2, 234, 215}},
      {"Panel14", {552, 218, 234, 25}}, {"Panel5", {552, 244, 234, 304}},
      {"Panel13", {238, 3, 312, 330}},  {"Panel11", {238, 335, 312, 106}},
      {"Panel9", {238, 443, 312, 106}},
  };
  for (const auto& panel : panels) {
    SCOPED_TRACE(panel.name);
    auto* found = control<Panel>(panel.name);
    ASSERT_NE(found, nullptr);
    // geometry() is relative to the parent widget, so the coordinates are places in the window
    // only while the form itself is the parent.
    EXPECT_EQ(found->parentWidget(), form.data());
    EXPECT_EQ(found->geometry(), panel.place);
  }
}

// What a table row expects of a control; unset fields are not checked.
struct Expected {
  const char* name;
  // An ancestor at any depth, not necessarily the direct parent.
  const char* panel;
  // Unset and empty differ: {} skips the check, while an empty string demands that the control
  // shows no text.
  std::optional<QString> caption;
  std::optional<QString> hint;
  // Set all three or none: the test looks only at `min` before it reads `max` and `position` too.
  std::optional<int> min, max, position;
  bool enabled;
  // The default lets rows for controls without a check mark leave the last value out.
  std::optional<bool> checked = std::nullopt;
};

// Tries the widget classes one after the other, since they share no common way to read their text.
// An unknown class records a failure but does not stop the test, so the remaining rows are still
// checked.
QString captionOf(QWidget& widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(&widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->text();
  if (auto* panel = dynamic_cast<Panel*>(&widget)) return panel->Caption();
  ADD_FAILURE() << "no caption on " << widget.objectName().toStdString();
  return {};
}

// One shape for the limits and position of three classes whose accessors have different names.
struct Range {
  int min, max, position;
};

// Gives no value for a widget that is neither slider, progress bar nor gauge; the caller turns
// that into a failure, so a range put in the wrong row cannot pass unnoticed.
std::optional<Range> rangeOf(QWidget& widget) {
  if (auto* bar = dynamic_cast<TrackBar*>(&widget))
    return Range{bar->Min(), bar->Max(), bar->Position()};
  if (auto* bar = dynamic_cast<ProgressBar*>(&widget))
    return Range{bar->Min(), bar->Max(), bar->Position()};
  if (auto* gauge = dynamic_cast<Gauge*>(&widget))
    return Range{gauge->MinValue(), gauge->MaxValue(), gauge->Progress()};
  return std::nullopt;
}

// Climbs from the parent, so a widget does not count as inside itself, and containers between the
// control and the named panel make no difference.
bool isInside(const QWidget& widget, const QString& panel) {
  for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget())
    if (up->objectName() == panel) return true;
  return false;
}

TEST_F(ConsoleLayout, ControlsStartWithTheirCaptionsHintsRangesAndStates) {
  const QString none;
  // Each row gives name, panel, caption, hint, min, max, position, enabled and, for some, checked.
  // The trackVolume row thus skips the caption, and expects the range -10000 to 0, the position
  // -10000 and a disabled slider. The line sliders of the master panel run upside down: -15 is the
  // loudest, so TrackBar6 at -15 stands at full volume.
  const Expected controls[] = {
      // Decks.
      {"BitBtn2", "Panel1", none, "Play", {}, {}, {}, false},
      {"BitBtn9", "Panel5", none, "Fade out", {}, {}, {}, false},
      {"checkLoop", "Panel1", "Loop", "Toca novamente a música selecionada", {}, {}, {}, false},
      {"trackVolume", "Panel1", {}, "Controle de Volume do Canal", -10000, 0, -10000, false},
      {"TrackBar2", "Panel5", {}, "Balanço Independente (pan)", -10000, 10000, 0, false},
      {"trackFrequencia", "Panel1", {}, "Frequencia da música", 100, 99999, 100, false},
      {"TrackBar5", "Panel5", {}, "Posicionador de Música", 0, 10, 0, false},
      {"Label1", "Panel1", "00:00", "Modo de Tempo", {}, {}, {}, true},
      {"Label24", "Panel5", "00:00", "Tempo Total da Música", {}, {}, {}, true},
      {"Label26", "Panel5", "00000", "Frequencia em Hz", {}, {}, {}, true},
      {"Label2", "Panel1", "Música:", "Música que está selecionada", {}, {}, {}, true},
      {"Pbarvu", "Panel1", {}, {}, 0, 100, 0, true},
      // Crossfade and Auto Mix.
      {"TrackBar18", "Panel11", {}, "Cross Fade ", 0, 20000, 10000, true},
      {"Gauge2", "Panel11", {}, "Altura do canal Direito", -10000, 0, 0, true},
      {"SpeedButton1", "Panel11", "Mix A", "Mixar de B para A", {}, {}, {}, true},
      {"CheckBox2", "Panel11", "Auto Mix", "mixagem de Canal automática", {}, {}, {}, true, true},
      {"MaskEdit1", "Panel11", "5000", "Valor atual do Tempo de Mixagem", {}, {}, {}, true},
      {"ProgressBar6", "Panel11", {}, {}, 0, 100, 0, true},
      // Catalog, capture and preview.
      {"BitBtn13", "Panel13", "Capturar", "Inicia a captura de Músicas", {}, {}, {}, true},
      {"CheckBox6",
       "Panel13",
       "Captura Geral",
       "Seleciona o tipo de Captura",
       {},
       {},
       {},
       true,
       true},
      {"CheckBox4", "Panel13", "Mp3", "Seleciona Músicas em Mp3", {}, {}, {}, true, true},
      {"CheckBox5",
       "Panel13",
       "Clips",
       "Seleciona Video Clipes (Avi,Mpeg)",
       {},
       {},
       {},
       true,
       false},
      {"CoolGauge1", "Panel13", {}, "Status de progresso", 0, 100, 0, true},
      {"BitBtn21", "Panel13", none, "Play", {}, {}, {}, false},
      {"Panel20", "Panel13", "00:00", {}, {}, {}, {}, true},
      {"BitBtn11", "Panel13", "Sair", {}, {}, {}, {}, true},
      // Deck lists and playlist files.
      {"BitBtn14", "Panel15", "Canal &A", "Adiciona música ao canal", {}, {}, {}, false},
      {"BitBtn19", "Panel16", none, "Exclui Todas músicas do canal", {}, {}, {}, true},
      {"BitBtn12", "Panel16", none, "Abre nova Seleção", {}, {}, {}, true},
      {"BitBtn10", "Panel15", none, "Salva seleção", {}, {}, {}, true},
      // Master panel, as its start-up reads the fixture's card.
      {"TrackBar6", "Panel9", {}, "Volume Master", -15, 0, -15, true},
      {"TrackBar12", "Panel9", {}, "Volume do Alto-Falante do Pc", -15, 0, -10, true},
      {"TrackBar15", "Panel9", {}, "Balanço", 1, 11, 6, true},
      {"TrackBar19", "Panel9", {}, "Master Agudos (Treble) ", -15, 0, -6, true},
      {"ProgressBar3", "Panel9", {}, {}, 0, 64000, 61439, true},
      {"Panel10", "Panel9", "00:00:00", "Hora atual do Sistema", {}, {}, {}, true},
  };
  for (const Expected& expected : controls) {
    SCOPED_TRACE(expected.name);
    auto* widget = control<QWidget>(expected.name);
    // Fatal, because the rest of the loop dereferences the widget; a missing control therefore
    // also ends the check of the rows after it.
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(isInside(*widget, QString::fromLatin1(expected.panel)));
    if (expected.caption) {
      EXPECT_EQ(captionOf(*widget), *expected.caption);
    }
    if (expected.hint) {
      EXPECT_EQ(widget->toolTip(), *expected.hint);
    }
    if (expected.min) {
      const std::optional<Range> range = rangeOf(*widget);
      ASSERT_TRUE(range.has_value());
      EXPECT_EQ(range->min, *expected.min);
      EXPECT_EQ(range->max, *expected.max);
      EXPECT_EQ(range->position, *expected.position);
    }
    // isEnabled() is also false when a container above the widget is disabled, so a row with
    // `true` requires the whole chain of parents to be enabled.
    EXPECT_EQ(widget->isEnabled(), expected.enabled);
    if (expected.checked) {
      // Only rows for buttons and check boxes may set `checked`: for other widgets the cast gives
      // null.
      EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->isChecked(), *expected.checked);
    }
  }
}

TEST_F(ConsoleLayout, DeckPositionSlidersMarkTheEndsOfTheirRange) {
  for (TrackBar* position : {form->TrackBar1, form->TrackBar5}) {
    SCOPED_TRACE(position->objectName().toStdString());
    const auto marks = tickMarks(*position);
    // Rules out marks between the two ends, and makes front() and back() valid below.
    ASSERT_EQ(marks.size(), 2u);
    // With a slider 200 pixels wide, the first mark has to end below 25 and the last one to begin
    // above 175.
    EXPECT_LT(marks.front().second, position->width() / 8);
    EXPECT_GT(marks.back().first, position->width() * 7 / 8);
  }
}

TEST_F(ConsoleLayout, ContextMenusHoldTheirItemsInOrder) {
  const struct {
    const char* menu;
    // An empty string stands for a separator.
    QStringList captions;
  } menus[] = {
      {"PopupMenu5",
       {"Play", "Pause", "Stop", "", "Exclur", "Pré-escuta", "Ordenar por tom e BPM"}},
      {"PopupMenu6",
       {"Play", "Pause", "Stop", "", "Exclur", "Pré-escuta", "Ordenar por tom e BPM"}},
      {"PopupMenu7", {"Play", "Pause", "Stop", "", "Fade out", "", "Biblioteca..."}},
      {"PopupMenu4", {"Fade Padrão ", "", "Mixar na batida", "Igualar volumes", "Pular silêncios"}},
      {"PopupMenu3",
       {"Frequencia Padrão", "Manter tom", "Qualidade alta", "Equalizador...", "Sincronizar",
        "Tocar na batida"}},
      {"PopupMenu2",
       {"Frequencia Padrão", "Manter tom", "Qualidade alta", "Equalizador...", "Sincronizar",
        "Tocar na batida"}},
      {"PopupMenu1",
       {"Virtual output", "Fone (pré-escuta)", "", "Gravar mixagem...", "Parar gravação",
        "Transmitir...", "Parar transmissão"}},
  };
  for (const auto& expected : menus) {
    SCOPED_TRACE(expected.menu);
    auto* menu = control<PopupMenu>(expected.menu);
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    // Separators become empty strings whatever text they carry, so one comparison of the lists
    // checks the captions, their order, their number and the places of the separators.
    for (int i = 0; i < menu->Count(); ++i)
      captions << (menu->Item(i)->isSeparator() ? QString() : menu->Item(i)->text());
    EXPECT_EQ(captions, expected.captions);
  }
  // The expected value goes through Qt's standard Delete key, so it follows the key binding of the
  // platform the test runs on.
  EXPECT_EQ(form->Exclur1->shortcut(), QKeySequence(QKeySequence::Delete));
}

TEST_F(ConsoleLayout, DigitalDisplaysUseTheSevenSegmentFont) {
  for (Label* display : {form->Label1, form->Label3, form->Label23, form->Label24}) {
    SCOPED_TRACE(display->objectName().toStdString());
    // family() returns the family asked for, not the one the font system found, so this passes
    // even where the font is not installed.
    EXPECT_EQ(display->font().family(), QStringLiteral("DSEG7 Classic"));
    EXPECT_EQ(display->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  }
  // pixelSize() is -1 for a font sized in points, so these lines also require sizes that do not
  // change with the screen's resolution.
  EXPECT_EQ(form->Label1->font().pixelSize(), 29);
  EXPECT_EQ(form->Label3->font().pixelSize(), 19);
}

}  // namespace
}  // namespace turnova
