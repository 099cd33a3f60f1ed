#include "app/console_stats.h"

#include <QEvent>
#include <cstdio>

#include "library/collection_analysis.h"
#include "ui/UMIXER.h"

namespace turnova {

std::string ConsoleStats(Tform_mixer& console) {
  std::uint64_t underruns = 0;
  for (TDSMixer* mixer : {console.mixer_01.get(), console.mixer_02.get()}) {
    if (mixer != nullptr) underruns += mixer->OutputUnderruns();
  }
  return "underruns=" + std::to_string(underruns) +
         "\ndeckA=" + console.DisplayA->Note().toStdString() +
         "\ndeckB=" + console.DisplayB->Note().toStdString() + "\nanalysis=" +
         (console.BackgroundAnalysis() != nullptr
              ? AnalysisProgressText(console.BackgroundAnalysis()->Progress())
              : std::string()) +
         "\n";
}

ConsoleStatsOnClose::ConsoleStatsOnClose(Tform_mixer& console)
    : QObject(&console), console_(console) {
  console.installEventFilter(this);
}

bool ConsoleStatsOnClose::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &console_ && event->type() == QEvent::Close && !printed_) {
    printed_ = true;
    std::fputs(ConsoleStats(console_).c_str(), stdout);
    std::fflush(stdout);
  }
  return false;
}

}  // namespace turnova
