#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "library/catalog.h"
#include "library/directory_list.h"
#include "library/file_list.h"

namespace turnova {

// Said when a capture is started with no media type checked.
inline constexpr const char* kNoMediaMessage = "Seleção Inválida - Selecione algum tipo de mídia";
// Said when a capture found more files than the catalog holds.
inline constexpr const char* kCatalogFullMessage =
    "Catálogo cheio - a captura parou nas primeiras 10000 músicas";
// Said when a drive has more directories than one capture visits.
inline constexpr const char* kScanListFullMessage =
    "Diretórios demais - a captura visitou só os primeiros 10000";

// The capture's file mask for the media boxes: ";*.wav" for Wav, ";*.Mp3" for Mp3 (in that
// order), "*.avi;*.mpg" alone for Clips. Empty when no box is checked.
std::string capture_mask(bool wav, bool mp3, bool clips);

// How a capture reports while it runs. Each may be left empty.
struct CaptureEvents {
  // The progress gauge: how far of how much.
  std::function<void(int position, int maximum)> OnProgress;
  // A directory that could not be read was left out; the capture goes on.
  std::function<void(const std::string& directory, const std::string& reason)> OnSkipped;
};

// One capture: the directory list and file list it walks with, the catalog it fills, what it
// reports, and whether it met the catalog's or the scan list's limit.
struct Capture {
  DirectoryList& directories;
  FileList& files;
  Catalog& catalog;
  CaptureEvents events;
  bool catalogFull = false;
  bool scanListFull = false;
};

// Scans one directory: its files matching `Mask` (blanks around it ignored) become the next
// catalog entries after entry `Count`, which counts them. An empty `Directory` scans the
// directory list's current directory. Stops adding when the catalog is full.
void procura_files(Capture& capture, std::int32_t& Count, const std::string& Mask,
                   const std::string& Directory);

// The whole-drive capture from `root`: the root, each top-level directory and each of their
// immediate subdirectories, in name order; nothing deeper, nothing on another file system.
void capture_drive(Capture& capture, const std::string& root, const std::string& mask,
                   std::int32_t& Count);

// The capture of exactly one directory, without its subdirectories. The name is taken as it
// is: blanks are part of a folder's name ("Music " is not "Music").
void capture_directory(Capture& capture, const std::string& directory, const std::string& mask,
                       std::int32_t& Count);

}  // namespace turnova
