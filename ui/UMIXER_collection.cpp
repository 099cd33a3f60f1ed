// The collection's window "Biblioteca", opened from the catalog's menu: its rows go to the decks
// as the catalog's do and play in the preview player, its folders are the collection's, and
// "Atualizar" scans them on a worker thread.

#include <QApplication>
#include <QDir>
#include <QFile>

#include "library/collection_scan.h"
#include "library/collection_store.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/library_window.h"

namespace turnova {
namespace {

constexpr char kGeometryKey[] = "biblioteca/geometria";
constexpr char kColumnsKey[] = "biblioteca/colunas";

QString utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the status line says when a scan ends.
QString ScanEndText(const ScanSummary& summary) {
  if (summary.Cancelled) return QStringLiteral("Atualização interrompida");
  return QStringLiteral("%1 faixas: %2 novas, %3 atualizadas, %4 retiradas")
      .arg(summary.Tracks)
      .arg(summary.Added)
      .arg(summary.Updated)
      .arg(summary.Removed);
}

}  // namespace

void Tform_mixer::connectCollectionHandlers() {
  Biblioteca1->OnClick = handler(&Tform_mixer::Biblioteca1Click);
}

void Tform_mixer::Biblioteca1Click(QObject*) {
  if (Biblioteca == nullptr) openLibraryWindow();
  Biblioteca->show();
  Biblioteca->raise();
  Biblioteca->activateWindow();
}

void Tform_mixer::openCollection() {
  if (services_.collection != nullptr) {
    collection_ = services_.collection;
  } else {
    ownCollection_ = std::make_unique<CollectionStore>(CollectionFile);
    collection_ = ownCollection_.get();
  }
  if (!collection_->Notice().empty()) services_.platform.showMessage(collection_->Notice());
  collectionScan_ = std::make_unique<CollectionScan>(
      services_.scheduler, CollectionScanEvents{[this](const ScanProgress& progress) {
                                                  if (Biblioteca != nullptr)
                                                    Biblioteca->ShowProgress(progress);
                                                },
                                                [this](const std::string& notice) {
                                                  if (Biblioteca != nullptr)
                                                    Biblioteca->ShowStatus(utf8(notice));
                                                },
                                                [this](const ScanSummary& summary) {
                                                  if (Biblioteca != nullptr)
                                                    Biblioteca->ShowScanEnded(ScanEndText(summary));
                                                  // The new tracks are analysed as well.
                                                  if (collectionAnalysis_ != nullptr)
                                                    collectionAnalysis_->AnalyseCollection();
                                                  // A scan that stops short (a full disk) says why
                                                  // once; what it committed stays.
                                                  if (!summary.Failure.empty())
                                                    services_.platform.showMessage(summary.Failure);
                                                }});
}

void Tform_mixer::openLibraryWindow() {
  if (collection_ == nullptr) openCollection();
  CollectionStore& store = *collection_;
  auto* window =
      new LibraryWindow([&store](const CollectionQuery& query) { return store.Rows(query); }, this);
  const auto on = [this](auto method) {
    return [this, method](auto&&... args) {
      run_handler(services_.platform, [&] { (this->*method)(args...); });
    };
  };
  window->OnAddToDeck = on(&Tform_mixer::addLibraryRows);
  window->OnRowsReleased = on(&Tform_mixer::libraryRowsReleased);
  window->OnPreview = on(&Tform_mixer::previewLibraryRow);
  window->OnAddFolder = on(&Tform_mixer::addLibraryFolder);
  window->OnRemoveFolder = on(&Tform_mixer::removeLibraryFolder);
  window->OnRefresh = [this](QObject*) { scanLibrary(); };
  window->OnHide = [this](QObject*) { rememberLibraryLayout(); };
  if (const auto geometry = services_.platform.setting(kGeometryKey))
    window->RestoreGeometryText(*geometry);
  if (const auto columns = services_.platform.setting(kColumnsKey))
    window->RestoreColumnsText(*columns);
  Biblioteca = window;
  // On the collection's first opening the user's music folder is its first folder, scanned at
  // once. Without one the desktop names the home folder, which is no music collection.
  const std::string music = services_.platform.musicDirectory();
  const bool adopted =
      music != QFile::encodeName(QDir::homePath()).toStdString() && store.AdoptFirstFolder(music);
  window->ShowFolders(store.Folders());
  window->Reload();
  if (collectionAnalysis_ != nullptr) window->ShowAnalysisProgress(collectionAnalysis_->Progress());
  if (adopted) scanLibrary();
}

void Tform_mixer::rememberLibraryLayout() {
  services_.platform.setSetting(kGeometryKey, Biblioteca->GeometryText());
  services_.platform.setSetting(kColumnsKey, Biblioteca->ColumnsText());
}

void Tform_mixer::addLibraryRows(int deck, const std::vector<std::string>& paths) {
  DeckRecord& target = deckNumbered(deck);
  // The deck lists take nothing in clip mode, from here as from the catalog.
  if (!target.list->isEnabled()) return;
  std::vector<DeckSong> songs;
  songs.reserve(paths.size());
  for (const std::string& path : paths) songs.push_back(songNamedByFile(path));
  addSongs(target, songs);
}

void Tform_mixer::libraryRowsReleased(const std::vector<std::string>& paths, const QPoint& global) {
  if (DeckRecord* deck = deckListAt(global)) addLibraryRows(deck->number, paths);
}

DeckRecord* Tform_mixer::deckListAt(const QPoint& global) {
  const QWidget* under = QApplication::widgetAt(global);
  if (under == nullptr) return nullptr;
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
    // A disabled list (clip mode) takes no drop, as it takes no pointer moves.
    if ((under == deck->list || deck->list->isAncestorOf(under)) && deck->list->isEnabled())
      return deck;
  }
  return nullptr;
}

void Tform_mixer::previewLibraryRow(const std::string& path) {
  // A clip playing in the catalog's place ends first, as Stop ends it: the preview player plays
  // one thing at a time.
  if (StringGrid1->isHidden()) BitBtn23Click(Biblioteca);
  previewSong(path);
}

void Tform_mixer::addLibraryFolder(QObject*) {
  FileDialogOptions options;
  options.title = "Adicionar pasta à biblioteca";
  options.initialDirectory = services_.platform.musicDirectory();
  const std::optional<std::string> folder = services_.platform.directoryDialog(options);
  if (!folder) return;
  collection_->AddFolder(*folder);
  Biblioteca->ShowFolders(collection_->Folders());
  scanLibrary();
}

void Tform_mixer::removeLibraryFolder(const std::string& folder) {
  collection_->RemoveFolder(folder);
  Biblioteca->ShowFolders(collection_->Folders());
  Biblioteca->Reload();
}

void Tform_mixer::scanLibrary() {
  if (collectionScan_->Running()) return;
  collectionScan_->Start(collection_->Path());
  Biblioteca->ShowProgress({});
}

}  // namespace turnova
