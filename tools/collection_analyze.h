#pragma once

#include "library/collection_store.h"

namespace turnova::tool {

// Analyses the collection's tracks that have no results or results of an older analyser, `jobs`
// at a time through the background analysis, and stores each result, a failure's reason
// included, so that the track is not tried again. Names each failure on standard error; returns
// the exit status (1 when any track could not be analysed or stored).
int AnalyseCollection(CollectionStore& store, int jobs);

}  // namespace turnova::tool
