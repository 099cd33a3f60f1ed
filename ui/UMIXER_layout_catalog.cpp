// The catalog panel: the catalog grid, the capture controls, the preview player and the
// search strip with the exit button.

#include "ui/UMIXER.h"
#include "ui/UMIXER_layout.h"

namespace turnova {
namespace {

// A lime-on-black time display of the preview player.
Panel* timeDisplay(Named<Panel> slot, QWidget* parent, const QRect& geometry) {
  // The panel is created without a parent; place gives it one, so the caller's coordinates count
  // from that parent's corner.
  Panel* display = place(slot, new Panel, parent, geometry);
  display->SetCaption(QStringLiteral("00:00"));
  display->SetBevels(Bevel::Lowered, Bevel::None);
  display->setFont(digital_font(11));
  set_background(*display, colors::kBlack);
  set_text_color(*display, colors::kLime);
  return display;
}

}  // namespace

// Builds the panel from top to bottom in fixed coordinates relative to Panel13, which is 312 by
// 330. The rows start at y 3 (grid), 204 (capture), 232 (media types and gauge), 254 (transport
// and times) and 294 (search). A row that grows must push down those below it: the search strip
// ends at 294 + 32 = 326, which leaves 4 pixels.
void Tform_mixer::buildCatalog() {
  Panel* panel = place(NAMED(Panel13), new Panel, this, {238, 3, 312, 330});

  Panel* video = place(NAMED(Panel21), new Panel, panel, {3, 3, 306, 197});
  video->SetBevels(Bevel::None, Bevel::None);
  set_background(*video, colors::kBlack);
  StringGrid* grid = place(NAMED(StringGrid1), new StringGrid, video, {0, 1, 305, 195});
  grid->SetColCount(2);
  grid->SetColWidth(0, 48);
  // The two columns take 48 + 254 = 302 of the grid's 305 pixels, so widening one means narrowing
  // the other.
  grid->SetColWidth(1, 254);
  grid->SetDefaultRowHeight(17);
  grid->setFont(sans_font(11));
  grid->setCursor(Qt::PointingHandCursor);
  set_field_colors(*grid, colors::kBlack, colors::kLightGrey);
  // palette() gives a read-only view, so a copy is changed and set again. Taking the copy after
  // set_field_colors keeps the colours set there; an earlier copy would put the old ones back.
  QPalette headerPalette = grid->palette();
  headerPalette.setColor(QPalette::Button, colors::kSilver);
  grid->setPalette(headerPalette);
  PopupMenu* menu = make_menu(NAMED(PopupMenu7), grid);
  add_item(NAMED(MenuItem6), menu, QStringLiteral("Play"));
  add_item(NAMED(MenuItem7), menu, QStringLiteral("Pause"));
  add_item(NAMED(MenuItem8), menu, QStringLiteral("Stop"));
  add_item(NAMED(N2), menu, QStringLiteral("-"));
  add_item(NAMED(Fadeout1), menu, QStringLiteral("Fade out"));
  add_item(NAMED(N3), menu, QStringLiteral("-"));
  add_item(NAMED(Biblioteca1), menu, QStringLiteral("Biblioteca..."));
  menu->AttachTo(*grid);
  // The clip player's control lies hidden; enabled, it marks clip mode. A clip is drawn into
  // the black panel itself, in the grid's place.
  MediaPlayer1 = new QWidget(video);
  // This widget is made without place, so its field and object name are set by hand and it gets no
  // geometry.
  MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
  MediaPlayer1->hide();
  MediaPlayer1->setEnabled(false);

  BitBtn* capture = place(NAMED(BitBtn13), new BitBtn(QStringLiteral("Capturar"), Glyph::Add),
                          panel, {4, 204, 80, 24});
  hint(capture, QStringLiteral("Inicia a captura de Músicas"));
  CheckBox* general = place(NAMED(CheckBox6), new CheckBox(QStringLiteral("Captura Geral")), panel,
                            {90, 207, 96, 18});
  general->setChecked(true);
  set_text_color(*general, colors::kBlue);
  hint(general, QStringLiteral("Seleciona o tipo de Captura"));
  DriveComboBox* drive =
      place(NAMED(DriveComboBox1), new DriveComboBox, panel, {188, 205, 120, 22});
  hint(drive, QStringLiteral("Especifica o Drive de Localização"));

  // Named holds a reference to the window's field, so this table can be filled while the fields
  // are still unset; place then writes each new box through it.
  struct Media {
    Named<CheckBox> box;
    const char* caption;
    const char* hint;
    bool checked;
    int x;
  };
  // The boxes are 48 wide and start 48 apart, so they touch without overlapping: the last one ends
  // at 100 + 48 = 148, just before the gauge at 152. Mp3 is the one type ticked at the start.
  for (const Media& m :
       {Media{NAMED(CheckBox3), "Wav", "Seleciona músicas em Wav", false, 4},
        Media{NAMED(CheckBox4), "Mp3", "Seleciona Músicas em Mp3", true, 52},
        Media{NAMED(CheckBox5), "Clips", "Seleciona Video Clipes (Avi,Mpeg)", false, 100}}) {
    CheckBox* box =
        place(m.box, new CheckBox(QString::fromUtf8(m.caption)), panel, {m.x, 232, 48, 18});
    box->setChecked(m.checked);
    hint(box, QString::fromUtf8(m.hint));
  }
  Gauge* gauge = place(NAMED(CoolGauge1), new Gauge(Qt::Horizontal), panel, {152, 232, 156, 18});
  gauge->SetText(QStringLiteral("  "));
  gauge->SetGradient(true);
  gauge->SetColors(colors::kNavy, colors::kSilver);
  hint(gauge, QStringLiteral("Status de progresso"));

  struct Transport {
    Named<BitBtn> button;
    Glyph glyph;
    const char* hint;
    int x;
  };
  // Buttons of 26 pixels at steps of 28 leave gaps of 2; the last ends at 88 + 26 = 114, before
  // the first time display at 118.
  for (const Transport& t : {Transport{NAMED(BitBtn21), Glyph::Play, "Play", 4},
                             Transport{NAMED(BitBtn22), Glyph::Pause, "Pause", 32},
                             Transport{NAMED(BitBtn23), Glyph::Stop, "Stop", 60},
                             Transport{NAMED(BitBtn24), Glyph::Fade, "Fade out", 88}}) {
    BitBtn* button = place(t.button, new BitBtn(QString(), t.glyph), panel, {t.x, 258, 26, 26});
    // All four buttons start disabled and take no clicks until they are enabled.
    button->setEnabled(false);
    hint(button, QString::fromLatin1(t.hint));
  }
  struct Display {
    Named<Panel> panel;
    const char* caption;
    int x;
  };
  for (const Display& d :
       {Display{NAMED(Panel18), "Tempo:", 118}, Display{NAMED(Panel19), "Percorrido:", 182},
        Display{NAMED(Panel20), "Restante:", 246}}) {
    // The caption ends at 254 + 13 = 267, one pixel above its display. Columns are 62 wide and 64
    // apart, so the last ends at 308.
    caption(panel, QString::fromUtf8(d.caption), {d.x, 254, 62, 13});
    timeDisplay(d.panel, panel, {d.x, 268, 62, 18});
  }

  // From here the coordinates count from the strip's own corner: the caption ends at 100 where the
  // edit begins, the edit ends at 226, and the exit button runs from 232 to 302 of 306.
  Panel* search = place(NAMED(Panel17), new Panel, panel, {3, 294, 306, 32});
  search->SetBevels(Bevel::Lowered, Bevel::None);
  caption(search, QStringLiteral("Procura On-Line:"), {6, 8, 94, 16});
  Edit* edit = place(NAMED(Edit1), new Edit, search, {100, 6, 126, 20});
  edit->SetUpperCase(true);
  set_field_colors(*edit, colors::kBlack, colors::kSilver);
  BitBtn* exit = place(NAMED(BitBtn11), new BitBtn(QStringLiteral("Sair"), Glyph::Cancel), search,
                       {232, 6, 70, 20});
  exit->setCursor(Qt::PointingHandCursor);
}

}  // namespace turnova
