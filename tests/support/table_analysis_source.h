#pragma once

#include <map>
#include <optional>
#include <string>

#include "analysis/track_analysis.h"

namespace turnova {

// What is known of each track, by its path, from a table the test fills; nothing of the others.
class TableAnalysisSource : public TrackAnalysisSource {
 public:
  std::optional<TrackAnalysis> Lookup(const std::string& path) const override {
    const auto found = table.find(path);
    if (found == table.end()) return std::nullopt;
    return found->second;
  }

  std::map<std::string, TrackAnalysis> table;
};

}  // namespace turnova
