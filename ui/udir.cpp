#include "ui/udir.h"

#include "ui/controls/look.h"

namespace turnova {

Tform_dir::Tform_dir(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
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

  dir = new ListBox(this);
  dir->setGeometry(15, 62, 265, 233);

  BitBtn1 = new BitBtn(QStringLiteral("OK"), Glyph::Ok, this);
  BitBtn1->setGeometry(40, 299, 100, 22);
  BitBtn1->setDefault(true);
  BitBtn2 = new BitBtn(QStringLiteral("Cancelar"), Glyph::Cancel, this);
  BitBtn2->setGeometry(155, 299, 100, 22);

  center_on_screen(*this);
}

}  // namespace turnova
