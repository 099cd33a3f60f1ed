/*
 * Lists the controller ports the hub has open with their mappings, and lets the user tie a control
 * to an action. The Learn button hands the chosen action and a callback to the hub; when the hub
 * calls back with the changed mapping, it is saved to the mapping folders and the port list is
 * filled again. The callback holds a pointer to this dialog, so the destructor cancels a learn
 * still pending.
 */
#include "ui/controllers_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controllers/actions.h"
#include "platform/platform_services.h"

namespace turnova {

ControllersDialog::ControllersDialog(ControllerHub& hub, MappingFolders folders,
                                     PlatformServices& platform, QWidget* parent)
    : QDialog(parent), hub_(hub), folders_(std::move(folders)), platform_(platform) {
  setObjectName("ControllersDialog");
  setWindowTitle(QStringLiteral("Controladores"));
  // Closing destroys the dialog, so it must be created with new, and its owner must not use the
  // pointer after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);

  Ports = new QTreeWidget(this);
  Ports->setObjectName("Ports");
  Ports->setColumnCount(3);
  Ports->setHeaderLabels(
      {QStringLiteral("Porta"), QStringLiteral("Sentido"), QStringLiteral("Mapeamento")});
  Ports->setRootIsDecorated(false);
  Ports->header()->setStretchLastSection(true);
  layout->addWidget(Ports);

  auto* learnRow = new QHBoxLayout;
  Action = new QComboBox(this);
  Action->setObjectName("Action");
  // The item text is also the identifier: learnClick passes it back to the hub as the action's
  // name, so translating it here would break learning.
  for (const ActionInfo& action : inputActions())
    Action->addItem(QString::fromStdString(action.name));
  learnRow->addWidget(Action, 1);
  Learn = new QPushButton(QStringLiteral("Aprender"), this);
  Learn->setObjectName("Learn");
  learnRow->addWidget(Learn);
  layout->addLayout(learnRow);

  Status = new QLabel(this);
  Status->setObjectName("Status");
  Status->setWordWrap(true);
  layout->addWidget(Status);

  auto* close = new QPushButton(QStringLiteral("Fechar"), this);
  layout->addWidget(close, 0, Qt::AlignRight);

  connect(Learn, &QPushButton::clicked, this, [this] { learnClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(520, 320);
  showPorts();
}

ControllersDialog::~ControllersDialog() {
  // A learn still waiting would save into a window that is gone.
  if (hub_.learning()) hub_.cancelLearn();
}

void ControllersDialog::showPorts() {
  // Clearing deletes the old items, which the tree owns; the new ones below pass to it through
  // their constructor.
  Ports->clear();
  for (const ControllerHub::OpenPort& port : hub_.openPorts()) {
    QString mapping = QStringLiteral("nenhum");
    // A port without a mapping reads "nenhum"; a mapping with no file yet shows its name alone,
    // otherwise "name (file)".
    if (port.mapping != nullptr) {
      mapping = QString::fromStdString(port.mapping->name);
      if (!port.mapping->file.empty()) {
        mapping += QStringLiteral(" (") + QString::fromStdString(port.mapping->file) + ")";
      }
    }
    new QTreeWidgetItem(
        Ports, {QString::fromStdString(port.name),
                port.input ? QStringLiteral("Entrada") : QStringLiteral("Saída"), mapping});
  }
}

void ControllersDialog::learnClick() {
  const std::string action = Action->currentText().toStdString();
  // Returns without waiting for the control to move; the prompt below stays until learned replaces
  // or clears it.
  hub_.learn(action, [this](ControllerMapping& mapping) { learned(mapping); });
  Status->setText(QStringLiteral("Mova o controle para \"%1\"...").arg(Action->currentText()));
}

void ControllersDialog::learned(ControllerMapping& mapping) {
  const std::string error = saveMapping(mapping, folders_);
  // An empty text means the mapping was saved. On failure the prompt is cleared first, since the
  // learn is over and no control is awaited while the message shows.
  if (!error.empty()) {
    Status->clear();
    platform_.showMessage(error);
  } else {
    Status->setText(QStringLiteral("Gravado em \"%1\".").arg(QString::fromStdString(mapping.file)));
  }
  // Done after a failed save too, because the rows show the mappings the hub holds, not what
  // reached the disk.
  showPorts();
}

}  // namespace turnova
