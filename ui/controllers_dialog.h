#pragma once

#include <QDialog>

#include "controllers/controller_hub.h"
#include "controllers/mapping_folders.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace turnova {

class PlatformServices;

// "Controladores": the MIDI ports the console holds open, with the mapping each runs, and MIDI
// learn ("Aprender"): the action chosen is bound to the next control moved, and the pair is
// saved to that controller's file in the user's folder.
class ControllersDialog : public QDialog {
 public:
  ControllersDialog(ControllerHub& hub, MappingFolders folders, PlatformServices& platform,
                    QWidget* parent = nullptr);
  ~ControllersDialog() override;

  // The port list again, as the hub holds them now.
  void showPorts();
  // "Aprender": waits for a control for the chosen action.
  void learnClick();

  QTreeWidget* Ports = nullptr;
  QComboBox* Action = nullptr;
  QPushButton* Learn = nullptr;
  QLabel* Status = nullptr;

 private:
  void learned(ControllerMapping& mapping);

  ControllerHub& hub_;
  MappingFolders folders_;
  PlatformServices& platform_;
};

}  // namespace turnova
