#pragma once

// The console with a catalog captured from the tests' own folder, and the preview player's
// controls by role.

#include <filesystem>
#include <string>

#include "common/time_text.h"
#include "tests/ui/deck_fixture.h"

namespace turnova {

class PreviewTest : public DeckTest {
 protected:
  // A whole-drive capture of the test folder: its WAV and MP3 files, or its clips.
  void capture(bool clips = false) {
    const QString folder = QFile::decodeName(dir.path().c_str());
    form->DriveComboBox1->addItem(folder, folder);
    form->DriveComboBox1->setCurrentIndex(form->DriveComboBox1->count() - 1);
    form->CheckBox6->SetChecked(true);
    form->CheckBox3->SetChecked(!clips);
    form->CheckBox4->SetChecked(!clips);
    form->CheckBox5->SetChecked(clips);
    form->BitBtn13Click(form->BitBtn13);
  }

  // The preview's handlers, as their buttons and the grid run them; the decks' stay in reach.
  using DeckTest::fadeOut;
  using DeckTest::pause;
  using DeckTest::play;
  using DeckTest::stop;
  void play() { fire(form->BitBtn21->OnClick, form->BitBtn21); }
  void pause() { fire(form->BitBtn22->OnClick, form->BitBtn22); }
  void stop() { fire(form->BitBtn23->OnClick, form->BitBtn23); }
  void fadeOut() { fire(form->BitBtn24->OnClick, form->BitBtn24); }
  void doubleClick() { fire(form->StringGrid1->OnDblClick, form->StringGrid1); }

  using DeckTest::buttons;
  // Which of Play, Pause, Stop and Fade out are enabled, as "PpSF" with "-" for disabled.
  std::string buttons() const {
    return flags({form->BitBtn21, form->BitBtn22, form->BitBtn23, form->BitBtn24});
  }
  // The same for the grid's menu as it opens, and as it stands without opening it.
  std::string menu() {
    fire(form->PopupMenu7->OnPopup, form->PopupMenu7);
    return menuAsItIs();
  }
  std::string menuAsItIs() const {
    const PopupMenu& items = *form->PopupMenu7;
    return flags({items.Item(0), items.Item(1), items.Item(2), items.Item(4)});
  }
  // Total, elapsed and remaining time.
  std::string displays() const {
    return (form->Panel18->Caption() + ' ' + form->Panel19->Caption() + ' ' +
            form->Panel20->Caption())
        .toStdString();
  }

 private:
  template <class Control>
  static std::string flags(std::initializer_list<const Control*> controls) {
    std::string state;
    const char* letters = "PpSF";
    for (const Control* control : controls) {
      state += control->isEnabled() ? *letters : '-';
      ++letters;
    }
    return state;
  }
};

}  // namespace turnova
