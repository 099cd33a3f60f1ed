/*
 * Shows the track collection in a sortable, searchable table beside its folder list, and turns the
 * user's actions into callbacks. The table view tells clicks from drags and reports row numbers;
 * the window turns those into paths through the model before it calls its own handlers, since row
 * numbers change meaning with a sort, a search or a reload. Paths stay raw bytes throughout, and
 * text is made from them just for display. The track count, scan progress and messages share one
 * status line, where the last writer wins, so the order of calls matters.
 */
#include "ui/library_window.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "library/collection_analysis.h"
#include "library/collection_scan.h"
#include "library/name_text.h"

namespace turnova {
namespace {

constexpr int kPathRole = Qt::UserRole;

std::string bytes(const QByteArray& array) {
  return std::string(array.constData(), static_cast<std::size_t>(array.size()));
}

// Built with an explicit size, so a zero byte inside the text does not cut it short.
QByteArray array(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CollectionTableView::CollectionTableView(QWidget* parent) : QTableView(parent) {}

// The selection model gives no promise about the order of its rows, which can follow the order of
// the clicks, so they are sorted into the table's order.
std::vector<int> CollectionTableView::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Starts the press, move, release sequence. A left press on a row sets armed_, which lets a later
// move become a drag; another button, or a press outside the rows, leaves it off and gets the
// standard handling.
void CollectionTableView::mousePressEvent(QMouseEvent* event) {
  armed_ = false;
  dragging_ = false;
  const QModelIndex pressed = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !pressed.isValid()) {
    QTableView::mousePressEvent(event);
    return;
  }
  pressedAt_ = event->position().toPoint();
  armed_ = true;
  // A press on a row of a selection of several keeps them all, for the drag; a click without a
  // drag picks that row alone at the release.
  if (event->modifiers() == Qt::NoModifier && selectionModel()->isRowSelected(pressed.row())) {
    // Moves the current cell without touching the selection. The standard press handler is skipped
    // because it would reduce the selection to this row before a drag could begin.
    selectionModel()->setCurrentIndex(pressed, QItemSelectionModel::NoUpdate);
    return;
  }
  QTableView::mousePressEvent(event);
}

// While armed, moves are kept from the standard handler, which would extend the selection over the
// rows passed. The drag begins once the horizontal and vertical distances together reach the drag
// distance: with a distance of 10, 6 across and 4 down are enough. Coming back to the start does
// not undo it.
void CollectionTableView::mouseMoveEvent(QMouseEvent* event) {
  if (!armed_ || !(event->buttons() & Qt::LeftButton)) {
    QTableView::mouseMoveEvent(event);
    return;
  }
  // While a row is held the selection stays; the pointer carries it.
  if (!dragging_ && (event->position().toPoint() - pressedAt_).manhattanLength() >=
                        QApplication::startDragDistance()) {
    dragging_ = true;
    viewport()->setCursor(Qt::DragCopyCursor);
  }
}

// A double click on a row goes to the handler instead of the standard one. It does not arm a drag:
// the first click's release has cleared armed_, so the release that follows counts as neither a
// click nor a drop.
void CollectionTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() && OnRowDoubleClicked) {
    OnRowDoubleClicked(index.row());
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
}

void CollectionTableView::mouseReleaseEvent(QMouseEvent* event) {
  // Both outcomes are worked out before the flags are cleared below. Letting go of another button
  // matches neither, yet still disarms, so a drag it interrupts ends without a drop.
  const bool dragged = armed_ && dragging_ && event->button() == Qt::LeftButton;
  const bool clicked = armed_ && !dragging_ && event->button() == Qt::LeftButton;
  armed_ = false;
  dragging_ = false;
  viewport()->unsetCursor();
  if (dragged) {
    if (OnRowsReleased) OnRowsReleased(SelectedRows(), event->globalPosition().toPoint());
    return;
  }
  if (clicked && event->modifiers() == Qt::NoModifier) {
    // The row under the pointer at the release is taken, which can differ from the pressed one if
    // the pointer moved less than the drag distance.
    const QModelIndex released = indexAt(event->position().toPoint());
    if (released.isValid())
      selectionModel()->select(released,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  QTableView::mouseReleaseEvent(event);
}

// Builds the controls and connects them to the On... callbacks, which may be set later because
// they are looked up when an action happens.
LibraryWindow::LibraryWindow(CollectionTableModel::RowSource rows, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Biblioteca"));
  setWindowTitle(QStringLiteral("Biblioteca"));
  model = new CollectionTableModel(std::move(rows), this);

  search = new QLineEdit;
  search->setObjectName(QStringLiteral("bibliotecaProcura"));
  search->setPlaceholderText(QStringLiteral("Procurar artista, título, álbum, gênero ou arquivo"));
  search->setClearButtonEnabled(true);

  table = new CollectionTableView;
  table->setObjectName(QStringLiteral("bibliotecaFaixas"));
  table->setModel(model);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->setAlternatingRowColors(true);
  table->verticalHeader()->hide();
  // Rows of one fixed height: the view never measures 100,000 of them.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setSectionsMovable(true);
  table->horizontalHeader()->setStretchLastSection(false);
  // Set before sorting is enabled, because enabling it sorts at once by the column the indicator
  // names.
  table->horizontalHeader()->setSortIndicator(CollectionTableModel::Artist, Qt::AscendingOrder);
  table->setSortingEnabled(true);
  // One width per model column, in the model's order; the array needs at least ColumnCount
  // entries, as the loop reads that many.
  const int widths[] = {150, 200, 150, 90, 45, 60, 55, 100, 60};
  for (int column = 0; column < CollectionTableModel::ColumnCount; ++column)
    table->setColumnWidth(column, widths[column]);

  rowMenu = new QMenu(this);
  addToDeckA = rowMenu->addAction(QStringLiteral("Adicionar ao Deck A"));
  addToDeckB = rowMenu->addAction(QStringLiteral("Adicionar ao Deck B"));
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The position is in the viewport's coordinates, which is what indexAt expects and why the
    // viewport maps it to the screen below.
    const QModelIndex index = table->indexAt(at);
    if (!index.isValid()) return;
    // The menu serves the row it opened on, with the rows selected beside it.
    if (!table->selectionModel()->isRowSelected(index.row()))
      table->selectionModel()->select(
          index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    rowMenu->popup(table->viewport()->mapToGlobal(at));
  });
  connect(addToDeckA, &QAction::triggered, this, [this] { addSelectedToDeck(1); });
  connect(addToDeckB, &QAction::triggered, this, [this] { addSelectedToDeck(2); });
  table->OnRowDoubleClicked = [this](int row) {
    // The handler gets a string of its own, so it may reload the model while it uses the path.
    if (OnPreview) OnPreview(std::string(model->Track(row).Path));
  };
  table->OnRowsReleased = [this](const std::vector<int>& rows, const QPoint& global) {
    if (!rows.empty() && OnRowsReleased) OnRowsReleased(PathsOf(rows), global);
  };
  connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The search is applied first, so that the count is of the rows left by it. The count replaces
    // whatever message the status line held.
    model->SetSearch(text);
    showTrackCount();
  });

  folders = new QListWidget;
  folders->setObjectName(QStringLiteral("bibliotecaPastas"));
  addFolder = new QPushButton(QStringLiteral("Adicionar pasta..."));
  removeFolder = new QPushButton(QStringLiteral("Remover pasta"));
  removeFolder->setEnabled(false);
  connect(folders, &QListWidget::currentRowChanged, this,
          [this](int row) { removeFolder->setEnabled(row >= 0); });
  connect(addFolder, &QPushButton::clicked, this, [this] { fire(OnAddFolder, addFolder); });
  connect(removeFolder, &QPushButton::clicked, this, [this] {
    // The folder is held in a local copy, so the handler may refill the list through ShowFolders
    // and still use it.
    if (const std::optional<std::string> folder = SelectedFolder(); folder && OnRemoveFolder)
      OnRemoveFolder(*folder);
  });
  refresh = new QPushButton(QStringLiteral("Atualizar"));
  refresh->setObjectName(QStringLiteral("bibliotecaAtualizar"));
  connect(refresh, &QPushButton::clicked, this, [this] { fire(OnRefresh, refresh); });
  progress = new QProgressBar;
  progress->setTextVisible(false);
  progress->hide();
  status = new QLabel;
  status->setObjectName(QStringLiteral("bibliotecaSituacao"));
  analysisStatus = new QLabel;
  analysisStatus->setObjectName(QStringLiteral("bibliotecaAnalise"));

  auto* folderSide = new QWidget;
  auto* folderColumn = new QVBoxLayout(folderSide);
  folderColumn->setContentsMargins(0, 0, 0, 0);
  folderColumn->addWidget(new QLabel(QStringLiteral("Pastas da biblioteca:")));
  folderColumn->addWidget(folders, 1);
  folderColumn->addWidget(addFolder);
  folderColumn->addWidget(removeFolder);
  auto* trackSide = new QWidget;
  auto* trackColumn = new QVBoxLayout(trackSide);
  trackColumn->setContentsMargins(0, 0, 0, 0);
  trackColumn->addWidget(search);
  trackColumn->addWidget(table, 1);
  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(folderSide);
  splitter->addWidget(trackSide);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 800});
  auto* foot = new QHBoxLayout;
  foot->addWidget(refresh);
  foot->addWidget(progress);
  foot->addWidget(status, 1);
  foot->addWidget(analysisStatus);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(foot);
  resize(1150, 560);
  // The search has the keyboard when the window opens, and the table comes after it.
  setTabOrder(search, table);
  search->setFocus();
}

void LibraryWindow::Reload() {
  model->Reload();
  showTrackCount();
}

void LibraryWindow::showTrackCount() {
  const int tracks = model->rowCount();
  status->setText(tracks == 1 ? QStringLiteral("1 faixa")
                              : QStringLiteral("%1 faixas").arg(tracks));
}

void LibraryWindow::ShowFolders(const std::vector<std::string>& list) {
  folders->clear();
  for (const std::string& folder : list) {
    auto* item = new QListWidgetItem(name_text(folder), folders);
    // The visible name is for reading; the exact bytes are kept beside it, and SelectedFolder
    // returns those.
    item->setData(kPathRole, array(folder));
  }
  // The refilled list has no folder picked yet, so removal waits until currentRowChanged reports
  // one.
  removeFolder->setEnabled(false);
}

std::optional<std::string> LibraryWindow::SelectedFolder() const {
  const QListWidgetItem* item = folders->currentItem();
  if (item == nullptr) return std::nullopt;
  return bytes(item->data(kPathRole).toByteArray());
}

void LibraryWindow::ShowProgress(const ScanProgress& scan) {
  refresh->setEnabled(false);
  progress->show();
  // A bar's range is an int; the counts are scaled to it.
  progress->setRange(0, 1000);
  // 1234 of 20000 gives 61 of 1000. A total of 0, before anything is counted, shows an empty bar
  // and avoids the division.
  progress->setValue(scan.Total > 0 ? static_cast<int>(scan.Done * 1000 / scan.Total) : 0);
  status->setText(QString::fromStdString(ScanProgressText(scan)));
}

// Reload writes the track count to the status line, so `text` has to be set after it; an empty
// `text` leaves the count there.
void LibraryWindow::ShowScanEnded(const QString& text) {
  refresh->setEnabled(true);
  progress->hide();
  Reload();
  if (!text.isEmpty()) status->setText(text);
}

void LibraryWindow::ShowStatus(const QString& text) { status->setText(text); }

void LibraryWindow::ShowAnalysisProgress(const CollectionAnalysisProgress& analysis) {
  // The text is kept when there is nothing to count but a reason for stopping; with neither, the
  // label is cleared.
  analysisStatus->setText(analysis.Total > 0 || !analysis.Stopped.empty()
                              ? QString::fromStdString(AnalysisProgressText(analysis))
                              : QString());
}

void LibraryWindow::ShowAnalysis(const std::string& path, const TrackAnalysis& analysis) {
  model->ShowAnalysis(path, analysis);
}

// Rows outside the model are skipped, so the result can be shorter than `rows`; the order is kept.
std::vector<std::string> LibraryWindow::PathsOf(const std::vector<int>& rows) const {
  std::vector<std::string> paths;
  paths.reserve(rows.size());
  for (int row : rows)
    if (row >= 0 && row < model->rowCount()) paths.emplace_back(model->Track(row).Path);
  return paths;
}

// Reads the selection when the menu action runs, not when the menu opened. With nothing selected
// the handler is not called.
void LibraryWindow::addSelectedToDeck(int deck) {
  const std::vector<std::string> paths = PathsOf(table->SelectedRows());
  if (!paths.empty() && OnAddToDeck) OnAddToDeck(deck, paths);
}

// The saved geometry is binary; base64 makes it plain text that RestoreGeometryText can decode.
std::string LibraryWindow::GeometryText() const { return saveGeometry().toBase64().toStdString(); }

std::string LibraryWindow::ColumnsText() const {
  return table->horizontalHeader()->saveState().toBase64().toStdString();
}

void LibraryWindow::RestoreGeometryText(const std::string& text) {
  restoreGeometry(QByteArray::fromBase64(array(text)));
}

void LibraryWindow::RestoreColumnsText(const std::string& text) {
  QHeaderView* header = table->horizontalHeader();
  // The saved header state includes the sort column and direction, so the rows are sorted to match
  // the restored indicator. If the text is refused, the present sort stays.
  if (header->restoreState(QByteArray::fromBase64(array(text))))
    model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void LibraryWindow::hideEvent(QHideEvent* event) {
  // A window minimised by the desktop keeps its place.
  if (!event->spontaneous()) fire(OnHide, this);
  QWidget::hideEvent(event);
}

}  // namespace turnova
