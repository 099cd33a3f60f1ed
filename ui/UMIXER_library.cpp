// The capture: the catalog rebuilt from a drive or one directory, the media boxes and the clip
// mode a capture sets.

#include <QFile>
#include <QPalette>

#include "common/funcoes.h"
#include "library/capture.h"
#include "library/name_text.h"
#include "ui/UMIXER.h"
#include "ui/controls/look.h"
#include "ui/udir.h"

namespace turnova {

// Entries count from 1, so captureWith empties the whole catalog with 1 to kCatalogCapacity.
void Tform_mixer::limpaxender(std::uint16_t Start, std::uint16_t End) {
  CatalogEntries.Clear(Start, End);
}

// Wav and Mp3 may be on together, but either one turns Clips off. Unchecking changes nothing else,
// so all three can end up off; BitBtn13Click deals with the empty mask.
void Tform_mixer::CheckBox3Click(QObject*) {
  if (CheckBox3->Checked()) CheckBox5->SetChecked(false);
}

void Tform_mixer::CheckBox4Click(QObject*) {
  if (CheckBox4->Checked()) CheckBox5->SetChecked(false);
}

// The early return keeps unchecking from touching the other boxes. It also ends the chain when
// CheckBox3Click or CheckBox4Click clears this box.
void Tform_mixer::CheckBox5Click(QObject*) {
  if (!CheckBox5->Checked()) return;
  CheckBox3->SetChecked(false);
  CheckBox4->SetChecked(false);
}

// The clip player and the two deck lists are opposites: one side is enabled exactly when the other
// is not.
void Tform_mixer::setClipMode(bool on) {
  MediaPlayer1->setEnabled(on);
  Panel15->setEnabled(!on);
  Panel16->setEnabled(!on);
}

void Tform_mixer::BitBtn13Click(QObject*) {
  const std::string mask =
      capture_mask(CheckBox3->Checked(), CheckBox4->Checked(), CheckBox5->Checked());
  // Leaves before anything is changed, so the present catalog survives.
  if (mask.empty()) {
    mensagem_erro(services_.platform, kNoMediaMessage);
    return;
  }
  BitBtn13->setEnabled(false);
  // Whatever a capture meets, it ends with the button back and the gauge at rest; only a
  // cancelled directory capture leaves the gauge as it was.
  std::optional<std::vector<std::string>> notices;
  try {
    // No value means the directory choice was cancelled; an empty list means the capture ran and
    // has nothing to report.
    notices = captureWith(mask);
  } catch (...) {
    resetCaptureGauge();
    BitBtn13->setEnabled(true);
    throw;
  }
  if (notices) resetCaptureGauge();
  BitBtn13->setEnabled(true);
  if (notices)
    for (const std::string& notice : *notices) mensagem_erro(services_.platform, notice);
}

void Tform_mixer::resetCaptureGauge() {
  CoolGauge1->SetProgress(0);
  CoolGauge1->SetText(QString());
  CoolGauge1->SetColors(colors::kNavy, colors::kSilver);
}

// Empties the catalog and the grid, runs the capture and fills the grid from the result. The
// clearing comes before the directory is asked for, so a cancel returns with the catalog already
// empty.
std::optional<std::vector<std::string>> Tform_mixer::captureWith(const std::string& mask) {
  limpaxender(1, kCatalogCapacity);
  setClipMode(CheckBox5->Checked());
  FileListBox1.SetMask(mask);
  // An earlier capture that found nothing left the grid disabled.
  StringGrid1->setEnabled(true);
  StringGrid1->SetCell(0, 1, QString());
  StringGrid1->SetCell(1, 1, QString());
  StringGrid1->SetRowCount(2);
  StringGrid1->SetCell(0, 0, QStringLiteral("Contador"));
  StringGrid1->SetCell(1, 0, QStringLiteral("Descrição da Música"));
  StringGrid1->SetCell(2, 0, QStringLiteral("Endereço da Música"));
  StringGrid1->SetRow(1);
  // Paints at once, because the capture runs inside this handler and a queued update would wait
  // until it ends. The gauge is repainted in OnProgress for the same reason.
  StringGrid1->repaint();
  FileListBox1.Clear();

  std::int32_t counter = 0;
  Capture capture{DirectoryListBox1, FileListBox1, CatalogEntries, {}};
  capture.events.OnProgress = [this](int position, int maximum) {
    CoolGauge1->SetMaxValue(maximum);
    CoolGauge1->SetProgress(position);
    CoolGauge1->repaint();
  };
  if (CheckBox6->Checked()) {
    CoolGauge1->SetText(QStringLiteral("%d%%"));
    CoolGauge1->SetColors(colors::kNavy, QPalette().color(QPalette::Base));
    capture_drive(capture, QFile::encodeName(DriveComboBox1->Drive()).toStdString(), mask, counter);
  } else {
    if (form_dir != nullptr) form_dir->exec();
    if (form_dir == nullptr || !form_dir->Confirmed) return std::nullopt;
    capture_directory(capture, form_dir->dir->Directory(), mask, counter);
  }

  if (counter <= 0) {
    BitBtn14->setEnabled(false);
    BitBtn15->setEnabled(false);
    StringGrid1->setEnabled(false);
  } else {
    // Row 0 is the header, so 3 songs need 4 rows and entry k lands in row k.
    StringGrid1->SetRowCount(counter + 1);
    BitBtn21->setEnabled(true);
    for (int k = 1; k <= counter; ++k) {
      const CatalogEntry& entry = CatalogEntries[k];
      StringGrid1->SetCell(0, k, QString::fromStdString(preenche_zeros(entry.Counter, 6)));
      StringGrid1->SetCell(1, k, name_text(entry.DisplayName));
    }
    set_field_colors(*StringGrid1, colors::kBlack, colors::kWhite);
    BitBtn14->setEnabled(true);
    BitBtn15->setEnabled(true);
  }
  // The notices are returned, not shown here, so that the caller can first restore the button and
  // the gauge. Both can occur in one capture.
  std::vector<std::string> notices;
  if (capture.scanListFull) notices.emplace_back(kScanListFullMessage);
  if (capture.catalogFull) notices.emplace_back(kCatalogFullMessage);
  return notices;
}

}  // namespace turnova
