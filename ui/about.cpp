/*
 * Builds a frameless dialog of fixed size from child controls placed by absolute coordinates, and
 * wires the address label and the OK button to member handlers. OK calls accept, which QDialog
 * passes to the virtual done. There FormClose picks the close action, and done carries it out by
 * closing the box and scheduling its deletion. The box must therefore be created with new, and its
 * pointer must not be used once it has closed.
 */
#include "ui/about.h"

#include <QPainter>

#include "platform/platform_services.h"
#include "ui/controls/look.h"
#include "ui/guarded.h"
#include "ui/pictures.h"

namespace turnova {
namespace {

// Gives the widget to its parent, which then owns and deletes it; the geometry is in the parent's
// coordinates. Returning the same typed pointer lets a member be created, placed and assigned in
// one expression.
template <class T>
T* put(T* widget, QWidget* parent, const char* name, const QRect& geometry) {
  widget->setParent(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

}  // namespace

const QString Tform_about::kWebAddress = QStringLiteral("www.example.com/turnova");

Tform_about::Tform_about(PlatformServices& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), platform_(platform) {
  setObjectName(QStringLiteral("form_about"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(548, 213);
  set_background(*this, colors::kBlack);
  set_text_color(*this, colors::kYellow);
  setFont(sans_font(11));

  Panel1 = put(new Panel, this, "Panel1", {1, 1, 544, 211});
  Image1 = put(new PaintBox, Panel1, "Image1", {290, 9, 249, 159});
  Image1->OnPaint = [](QObject*, QPainter& canvas) {
    // Repeats the 249 by 159 size given to Image1 above, so both must change together.
    paint_about_picture(canvas, QRect(0, 0, 249, 159));
  };

  Panel2 = put(new Panel, Panel1, "Panel2", {8, 8, 281, 162});
  Panel2->SetBevels(Bevel::Lowered, Bevel::Raised);
  set_background(*Panel2, colors::kBlack);
  Panel2->setFont(sans_font(16));
  ProgramIcon = put(new PaintBox, Panel2, "ProgramIcon", {30, 20, 33, 33});
  ProgramIcon->OnPaint = [](QObject*, QPainter& canvas) {
    paint_program_icon(canvas, QRect(0, 0, 33, 33));
  };
  ProductName =
      put(new Label(QStringLiteral("Sorvelo Turnova  ")), Panel2, "ProductName", {88, 16, 160, 19});
  Version = put(new Label(QStringLiteral("Versão 3.0")), Panel2, "Version", {88, 40, 100, 19});
  Label1 = put(new Label(kWebAddress), Panel2, "Label1", {39, 64, 240, 19});
  QFont link = sans_font(16);
  link.setUnderline(true);
  Label1->setFont(link);
  set_text_color(*Label1, colors::kRed);
  Label1->setCursor(Qt::PointingHandCursor);
  Copyright =
      put(new Label(QStringLiteral("© Sorvelo Software")), Panel2, "Copyright", {16, 88, 250, 20});
  Copyright->setFont(sans_font(16));
  Comments =
      put(new Label(QStringLiteral("Porto Alegre - RS")), Panel2, "Comments", {56, 120, 200, 20});
  Comments->setFont(sans_font(16));
  Comments->setWordWrap(true);

  OKButton = put(new BitBtn(QStringLiteral("OK")), Panel1, "OKButton", {193, 176, 194, 25});
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);

  Label1->OnClick = guarded(platform_, [this](QObject* sender) { Label1Click(sender); });
  OKButton->OnClick = guarded(platform_, [this](QObject* sender) { OKButtonClick(sender); });
  center_on_screen(*this);
}

void Tform_about::Label1Click(QObject*) {
  // The scheme is added only here, because the label shows the address without it.
  platform_.openUrl("http://" + kWebAddress.toStdString());
}

void Tform_about::OKButtonClick(QObject*) { accept(); }

void Tform_about::FormClose(QObject*, CloseAction& Action) { Action = CloseAction::Free; }

void Tform_about::done(int result) {
  CloseAction action = CloseAction::Hide;
  run_handler(platform_, [&] { FormClose(this, action); });
  // FormClose can veto the closing: None leaves before QDialog::done, so no result is set and the
  // box stays visible.
  if (action == CloseAction::None) return;
  QDialog::done(result);
  // Deletion waits for the event loop, since done can be running inside the click handler of a
  // button this box owns.
  if (action == CloseAction::Free) deleteLater();
}

}  // namespace turnova
