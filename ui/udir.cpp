/*
 * Lets the user pick a directory while the main window's file list follows the highlighted one.
 * The constructor ties the directory list to that file list, and dirChange shows its count.
 * Showing the window runs FormShow, which takes over the main window's drive and clears Confirmed;
 * the buttons then close the dialog, and only OK sets the flag.
 */
#include "ui/udir.h"

#include <QFile>

#include "common/funcoes.h"
#include "ui/UMIXER.h"
#include "ui/controls/look.h"

namespace turnova {

Tform_dir::Tform_dir(Tform_mixer& form_mixer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      form_mixer_(form_mixer) {
  setObjectName(QStringLiteral("form_dir"));
  setWindowTitle(QStringLiteral("Captura por Diretório"));
  setFixedSize(295, 325);
  set_background(*this, colors::kBlack);
  set_text_color(*this, colors::kWhite);
  setFont(sans_font(11));

  GroupBox1 = new GroupBox(QStringLiteral("< Total de Músicas >"), this);
  GroupBox1->setGeometry(15, 6, 265, 52);
  Label1 = new Label(QStringLiteral("000000 - Músicas"), GroupBox1);
  Label1->setGeometry(10, 20, 170, 22);
  Label1->setFont(sans_font(16, true));
  set_text_color(*Label1, colors::kYellow);
  Label2 = new Label(QStringLiteral("Sorvelo"), GroupBox1);
  Label2->setGeometry(190, 22, 66, 18);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  set_text_color(*Label2, colors::kLime);

  dir = new DirectoryListBox(this);
  dir->setObjectName(QStringLiteral("dir"));
  dir->setGeometry(15, 62, 265, 233);
  set_field_colors(*dir, colors::kBlack, colors::kWhite);
  // The list works on the main window's own object, so the main window must outlive this dialog.
  dir->SetFileList(&form_mixer_.FileListBox1);
  dir->OnChange = [this](QObject* sender) { dirChange(sender); };

  BitBtn1 = new BitBtn(QStringLiteral("OK"), Glyph::Ok, this);
  BitBtn1->setGeometry(40, 299, 100, 22);
  BitBtn1->setDefault(true);
  BitBtn1->OnClick = [this](QObject* sender) { BitBtn1Click(sender); };
  BitBtn2 = new BitBtn(QStringLiteral("Cancelar"), Glyph::Cancel, this);
  BitBtn2->setGeometry(155, 299, 100, 22);
  BitBtn2->OnClick = [this](QObject* sender) { BitBtn2Click(sender); };

  center_on_screen(*this);
}

void Tform_dir::FormShow(QObject*) {
  dir->SetDrive(QFile::encodeName(form_mixer_.DriveComboBox1->Drive()).toStdString());
  dir->setFocus();
  // Drops an earlier OK when the same dialog is shown again.
  Confirmed = false;
}

void Tform_dir::dirChange(QObject*) {
  // The count is padded to six digits, so 42 reads "000042 - Músicas", in line with the label's
  // initial text.
  Label1->setText(
      QString::fromStdString(preenche_zeros(std::to_string(form_mixer_.FileListBox1.Count()), 6)) +
      QStringLiteral(" - Músicas"));
}

void Tform_dir::BitBtn1Click(QObject*) {
  Confirmed = true;
  done(QDialog::Accepted);
}

void Tform_dir::BitBtn2Click(QObject*) { done(QDialog::Rejected); }

void Tform_dir::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow(this);
}

// Goes through the button so that Escape and Cancelar share one path. BitBtn2Click must go on
// calling done() and not reject(), which would lead back here without end.
void Tform_dir::reject() { BitBtn2->click(); }

}  // namespace turnova
