/*
 * Builds the broadcast form from a set of fields and reads it back into a new set. The constructor
 * fills the widgets and connects the buttons to the dialog's accept and reject. The caller runs
 * the dialog and, once it is accepted, asks Fields for the values; nothing is stored or validated
 * here beyond the number ranges.
 */
#include "platform/broadcast_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <utility>

namespace turnova {
namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

}  // namespace

// The widgets start without a parent; adding them to the form layout hands them to the dialog,
// which then deletes them.
BroadcastDialog::BroadcastDialog(const BroadcastFields& fields, QWidget* parent)
    : QDialog(parent),
      host_(new QLineEdit(fromUtf8(fields.host))),
      port_(new QSpinBox),
      mount_(new QLineEdit(fromUtf8(fields.mount))),
      user_(new QLineEdit(fromUtf8(fields.user))),
      password_(new QLineEdit(fromUtf8(fields.password))),
      quality_(new QSpinBox),
      remember_(new QCheckBox(QString::fromUtf8("Lembrar a senha"))) {
  setWindowTitle(QStringLiteral("Transmitir"));
  for (auto [field, name] : {std::pair<QWidget*, const char*>{host_, "host"},
                             {port_, "port"},
                             {mount_, "mount"},
                             {user_, "user"},
                             {password_, "password"},
                             {quality_, "quality"},
                             {remember_, "remember"}}) {
    field->setObjectName(QLatin1String(name));
  }
  // The range comes before the value, because a spin box clips to its current range: with the
  // default upper limit of 99, port 8000 would become 99.
  port_->setRange(1, 65535);
  port_->setValue(fields.port);
  password_->setEchoMode(QLineEdit::Password);
  // One range serves both scales, so a Vorbis quality of 6 and an MP3 rate of 320 both fit. The
  // mount's ending does not narrow it.
  quality_->setRange(0, 320);
  quality_->setValue(fields.quality);
  remember_->setChecked(fields.rememberPassword);

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Servidor:"), host_);
  form->addRow(QStringLiteral("Porta:"), port_);
  form->addRow(QString::fromUtf8("Ponto de montagem (.ogg ou .mp3):"), mount_);
  form->addRow(QString::fromUtf8("Usuário:"), user_);
  form->addRow(QStringLiteral("Senha:"), password_);
  form->addRow(QString::fromUtf8("Qualidade (Ogg 0 a 10, MP3 kbit/s):"), quality_);
  form->addRow(remember_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

BroadcastFields BroadcastDialog::Fields() const {
  BroadcastFields fields;
  fields.host = host_->text().trimmed().toStdString();
  fields.port = port_->value();
  fields.mount = mount_->text().trimmed().toStdString();
  fields.user = user_->text().trimmed().toStdString();
  // Unlike the other texts the password is not trimmed, since blanks at its ends may belong to it.
  fields.password = password_->text().toStdString();
  fields.quality = quality_->value();
  fields.rememberPassword = remember_->isChecked();
  return fields;
}

}  // namespace turnova
