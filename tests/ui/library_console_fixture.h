#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/library/library_test_support.h"
#include "tests/ui/console_fixture.h"
#include "ui/udir.h"

namespace turnova {

// The console with its capture-by-directory window and a generated folder tree to capture.
class LibraryConsoleTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    dirWindow = std::make_unique<Tform_dir>(*form);
    form->form_dir = dirWindow.get();
  }
  void TearDown() override {
    dirWindow.reset();
    ConsoleTest::TearDown();
  }

  std::string at(const std::string& relative) const { return tree.path() + "/" + relative; }
  // Songs the decks can load, whatever their names say: 10 ms of 8 kHz 8-bit silence.
  void files(const std::vector<std::string>& names) {
    for (const std::string& name : names) test::MakeFile(at(name), TinyWav());
  }
  static std::string TinyWav() {
    const auto le = [](std::uint32_t value, int bytes) {
      std::string out;
      for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
      return out;
    };
    const std::uint32_t frames = 80;
    return "RIFF" + le(36 + frames, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(frames, 4) +
           std::string(frames, static_cast<char>(0x80));
  }
  static QString q(const std::string& text) { return QString::fromStdString(text); }

  // Chooses the tree as the drive of the capture.
  void selectTreeAsDrive() {
    form->DriveComboBox1->addItem(q(tree.path()), q(tree.path()));
    form->DriveComboBox1->setCurrentIndex(form->DriveComboBox1->count() - 1);
  }
  // A whole-drive capture of the tree with the media boxes as they stand.
  void captureTree() {
    selectTreeAsDrive();
    form->CheckBox6->SetChecked(true);
    form->BitBtn13Click(form->BitBtn13);
  }
  // The grid's rows below the header: counter and name.
  std::vector<std::pair<std::string, std::string>> gridRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 1; row < form->StringGrid1->RowCount(); ++row)
      rows.emplace_back(form->StringGrid1->Cells(0, row).toStdString(),
                        form->StringGrid1->Cells(1, row).toStdString());
    return rows;
  }
  static std::vector<std::string> items(const ListBox& list) {
    std::vector<std::string> all;
    for (int i = 0; i < list.Count(); ++i) all.push_back(list.Item(i).toStdString());
    return all;
  }
  static std::vector<std::string> paths(const PathListBox& list) {
    std::vector<std::string> all;
    for (int i = 0; i < list.Count(); ++i) all.push_back(list.Path(i));
    return all;
  }

  test::ScratchTree tree;
  std::unique_ptr<Tform_dir> dirWindow;
};

}  // namespace turnova
