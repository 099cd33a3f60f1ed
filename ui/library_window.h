#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/collection_table_model.h"
#include "ui/controls/events.h"

namespace turnova {

struct ScanProgress;

// The collection's table. Pressing a row that is selected and moving away drags the selected
// rows instead of changing the selection; OnRowsReleased gets them where the button is let go.
class CollectionTableView : public QTableView {
 public:
  explicit CollectionTableView(QWidget* parent = nullptr);

  // The rows of a drag, in the table's order, and the point of the screen where they were let go.
  std::function<void(const std::vector<int>& rows, const QPoint& global)> OnRowsReleased;
  // A double click on a row.
  std::function<void(int row)> OnRowDoubleClicked;
  // The selected rows in the table's order.
  std::vector<int> SelectedRows() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool armed_ = false;
  bool dragging_ = false;
  QPoint pressedAt_;
};

// The window "Biblioteca": the collection's tracks in a table sorted by a click on a column's
// header and filtered as the search is typed, the collection's folders, and "Atualizar", which
// scans them again. It holds its controls and the table's model; what its actions do to the
// decks, the preview and the collection is connected by the main window.
class LibraryWindow : public QWidget {
 public:
  LibraryWindow(CollectionTableModel::RowSource rows, QWidget* parent);

  // Shows the folders, as paths in the file system's bytes.
  void ShowFolders(const std::vector<std::string>& folders);
  // The folder selected in the folder list, or nothing.
  std::optional<std::string> SelectedFolder() const;
  // A scan under way: "Lendo 1234 de 20000" and the bar; Atualizar waits meanwhile.
  void ShowProgress(const ScanProgress& progress);
  // The scan ended: the table is filled again and `text` stays in the status line.
  void ShowScanEnded(const QString& text);
  // A line in the status line, such as a folder that could not be read.
  void ShowStatus(const QString& text);
  // The tracks again, as the collection has them now.
  void Reload();

  // Where and how large the window is, and its columns' widths and order, as texts the settings
  // file keeps; restoring a text that is not one leaves things as they are.
  std::string GeometryText() const;
  std::string ColumnsText() const;
  void RestoreGeometryText(const std::string& text);
  void RestoreColumnsText(const std::string& text);

  // The paths of the table's rows, in order.
  std::vector<std::string> PathsOf(const std::vector<int>& rows) const;

  // "Adicionar ao Deck A" (1) or "B" (2) in the row menu, with the selected rows.
  std::function<void(int deck, const std::vector<std::string>& paths)> OnAddToDeck;
  // Rows dragged out of the table and let go at a point of the screen.
  std::function<void(const std::vector<std::string>& paths, const QPoint& global)> OnRowsReleased;
  // A double click on a row.
  std::function<void(const std::string& path)> OnPreview;
  NotifyEvent OnAddFolder;
  std::function<void(const std::string& folder)> OnRemoveFolder;
  NotifyEvent OnRefresh;
  // The window goes out of sight (closed, or with the console); its geometry and columns are
  // still as the user left them.
  NotifyEvent OnHide;

  CollectionTableModel* model = nullptr;
  QLineEdit* search = nullptr;
  CollectionTableView* table = nullptr;
  QMenu* rowMenu = nullptr;
  QAction* addToDeckA = nullptr;
  QAction* addToDeckB = nullptr;
  QListWidget* folders = nullptr;
  QPushButton* addFolder = nullptr;
  QPushButton* removeFolder = nullptr;
  QPushButton* refresh = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* status = nullptr;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void addSelectedToDeck(int deck);
  void showTrackCount();
};

}  // namespace turnova
