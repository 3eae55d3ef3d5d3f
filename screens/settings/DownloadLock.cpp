/*
 * Holds the one process-wide query and answers from it; with none installed the answer is false.
 */
#include "screens/settings/DownloadLock.h"

#include <utility>

namespace screens {

namespace {

DownloadLock::Query& installedQuery() {
    static DownloadLock::Query query;
    return query;
}

}  // namespace

void DownloadLock::install(Query query) { installedQuery() = std::move(query); }

bool DownloadLock::downloadRunning() {
    const Query& query = installedQuery();
    // Calling an empty std::function would throw, so it is tested first.
    return query && query();
}

}  // namespace screens
