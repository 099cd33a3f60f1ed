/*
 * Builds Qt's own file dialog once the application setup has run, finds its child widgets and
 * compares their texts with the Portuguese ones.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <string>

namespace turnova {
namespace {

// A missing label gives back a text with its name in it instead of a null dereference, so the
// comparison fails and says which label was not found.
std::string labelText(const QFileDialog& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text().toStdString() : std::string("(no label) ") + name;
}

// Qt's own file dialog, as the playlists' open and save show it, speaks the console's language.
TEST(Application, QtsOwnDialogsSpeakPortuguese) {
  set_up_application();
  QFileDialog dialog(nullptr, QStringLiteral("Abrir lista de seleção"));
  // The lookups below need Qt's own widgets, which a platform's native dialog does not offer.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);

  EXPECT_EQ(labelText(dialog, "lookInLabel"), "Procurar em:");
  EXPECT_EQ(labelText(dialog, "fileNameLabel"), "&Nome do arquivo:");
  const auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().toStdString(), "&Abrir");
}

}  // namespace
}  // namespace turnova
