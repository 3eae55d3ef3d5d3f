/*
 * Runs one indexing job at a time for a folder of maps and reports the outcome to a client.
 * startCommon builds the atlas content, settles what needs no job, asks about conflicting maps and
 * otherwise hands the content to the indexing thread. From there, early outcomes and the finished
 * job alike end in the virtual indexingDone, which updates the atlas list and calls the client.
 * The update variant has the index built under a temporary name and swaps it in from its own
 * indexingDone before calling the base.
 */
#include "map/atlas/AtlasIndexer.h"

#include <algorithm>
#include <utility>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/text/Translator.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasList.h"
#include "map/atlas/IndexingMessages.h"
#include "map/atlas/MapConflicts.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"

namespace map {

namespace {

std::uint16_t interfaceLanguage() {
    const os::Translator& translator = os::Translator::instance();
    return translator.isLoaded() && translator.languageId() != 0 ? translator.languageId() : 1033;
}

// The files of the atlases the report lists for deletion: the conflicted
// atlases the resolver left out.
std::vector<os::String> conflictDeletions(const AtlasContent& content) {
    std::vector<os::String> files;
    const std::vector<std::uint32_t>& dropped = content.droppedParts();
    for (const auto& [winner, loser] : content.conflicts()) {
        if (std::find(dropped.begin(), dropped.end(), loser) == dropped.end()) continue;
        // A part can lose several conflicts, so each path is looked up before it is added and ends
        // up in the list once.
        for (const AtlasMapEntry& entry : content.parts()[loser].entries) {
            if (std::find_if(files.begin(), files.end(),
                             [&](const os::String& f) { return f.equals(entry.file()); }) == files.end())
                files.push_back(entry.file());
        }
    }
    return files;
}

std::unique_ptr<AtlasContent> contentOf(IndexingServices& services, const AtlasLocation& location,
                                        const std::vector<os::String>& chosen,
                                        const std::vector<os::String>& skipped) {
    if (services.makeContent) return services.makeContent(location, chosen, skipped);
    return std::make_unique<AtlasContent>(location, chosen, skipped);
}

}  // namespace

// thread_ is built from the member services_, not from the moved-from parameter; this relies on
// services_ being declared before thread_.
AtlasIndexer::AtlasIndexer(IndexingServices services) : services_(std::move(services)), thread_(services_) {}

AtlasIndexer::~AtlasIndexer() = default;

void AtlasIndexer::startCommon(const os::String& path, AtlasIndexerClient& client, bool keepFiles,
                               bool showProgress, const AtlasLocation& location,
                               const std::vector<os::String>& chosen,
                               const std::vector<os::String>& skipped) {
    // Checked before any member changes and answered to the new caller directly: indexingDone
    // would use client_, which still belongs to the running job.
    if (thread_.isRunning()) {
        client.failed(os::tr(u"Indexing already in progress"));
        return;
    }
    client_ = &client;
    lastMessage_ = os::String();
    deletions_.clear();
    std::unique_ptr<AtlasContent> content;
    try {
        content = contentOf(services_, location, chosen, skipped);
    } catch (const os::Exception& e) {
        // A map list that names a missing file, a folder that cannot be read.
        indexingDone(kIndexingIOError, e.messageText(), false, path, 0);
        return;
    }
    if (content->entries().empty()) {
        indexingDone(kIndexingNoMaps, location.path, false, path, 0);
        return;
    }
    std::int32_t mapCount = 0;
    // An index that is still current needs no job, yet its map count goes along as the result, so
    // with a positive count indexingDone lists the atlas just as after a build.
    if (!AtlasIndex::needsRebuild(*content, &mapCount)) {
        indexingDone(kIndexingOk, os::String(), false, path, mapCount);
        return;
    }
    os::String report;
    os::String conflicted;
    bool deleteConflicting = false;
    if (MapConflicts::report(*content, interfaceLanguage(), report, conflicted)) {
        std::vector<os::String> files = conflictDeletions(*content);
        // Maps are the user's files: they go only when the user says so.
        deleteConflicting = !files.empty() && services_.askDelete && services_.askDelete(report);
        // Without consent deletions_ stays empty, so neither the thread nor the update variant's
        // own deletion is given a file to remove.
        if (deleteConflicting) deletions_ = std::move(files);
    }
    auto callback = std::make_unique<IndexingCallback>(*this);
    if (!thread_.startIndexing(std::move(content), std::move(callback), keepFiles, deleteConflicting,
                               showProgress, deletions_)) {
        indexingDone(kIndexingIOError, os::tr(u"Indexing already in progress"), false, path, 0);
    }
}

// The result is looked at before the code: 12 maps indexed and not cancelled list the atlas and
// call done even with a code other than kIndexingOk, and the message stays unformatted in
// lastMessage_. With a result of 0 the code decides between done and a failure or cancellation.
void AtlasIndexer::indexingDone(std::int32_t code, const os::String& message, bool cancelled,
                                const os::String& path, std::int32_t result) {
    AtlasIndexerClient* client = client_;
    lastMessage_ = message;
    if (result > 0 && !cancelled) {
        AtlasList::addOrUpdate(path, result);
        if (!host().isMapOpen()) host().openMapsAt(path);
        if (client) client->done(path);
        return;
    }
    if (code != kIndexingOk) {
        lastMessage_ = formatIndexingMessage(code, message);
        if (!client) return;
        if (cancelled)
            client->cancelled();
        else
            client->failed(lastMessage_);
        return;
    }
    if (client) client->done(path);
}

namespace {

class FolderIndexer final : public AtlasIndexer {
public:
    explicit FolderIndexer(IndexingServices services) : AtlasIndexer(std::move(services)) {}

    void start(const os::String& path, AtlasIndexerClient& client, const std::vector<os::String>& chosen,
               const std::vector<os::String>& skipped) override {
        // An atlas already chosen while a map is open is not indexed again; the client hears done
        // at once. A running job bypasses this shortcut and lets startCommon refuse the request.
        if (!thread_.isRunning() && host().isMapOpen() && AtlasScan::isChosenAtlas(path)) {
            client.done(path);
            return;
        }
        startCommon(path, client, false, true, AtlasScan::collectAtlases(path, true), chosen, skipped);
    }
};

class UpdateIndexer final : public AtlasIndexer {
public:
    explicit UpdateIndexer(IndexingServices services) : AtlasIndexer(std::move(services)) {}

    void start(const os::String& path, AtlasIndexerClient& client, const std::vector<os::String>& chosen,
               const std::vector<os::String>& skipped) override {
        // startCommon makes the same test, but too late here: the three paths set below are still
        // needed by the running job's indexingDone.
        if (thread_.isRunning()) {
            client.failed(os::tr(u"Indexing already in progress"));
            return;
        }
        AtlasLocation location = AtlasScan::collectAtlases(path, true);
        // Paths of an earlier run must go; for a single file they stay empty, and indexingDone
        // then skips the swap.
        oldIndex_ = os::String();
        temporary_ = os::String();
        target_ = os::String();
        if (!location.singleFile) {
            oldIndex_ = location.indexPath;
            // When a content maps folder has no index of its own, the first existing index among
            // the content map folders becomes oldIndex_. If none exists, oldIndex_ keeps this
            // location's path.
            if (!os::File::exists(os::Path(oldIndex_)) &&
                app::ContentFolders::isContentMapsFolder(os::Path(path))) {
                os::Vector<os::Path> folders;
                app::ContentFolders::mapFolders(folders);
                for (const os::Path& folder : folders) {
                    const os::String index = AtlasScan::collectAtlases(folder.text(), true).indexPath;
                    if (!os::File::exists(os::Path(index))) continue;
                    oldIndex_ = index;
                    break;
                }
            }
            target_ = location.indexPath;
            temporary_ = os::Path::joinPath(os::Path(target_).parent().text(), kUpdateIndexName).text();
            const os::Path scratch(temporary_);
            // A leftover from an earlier run would pass the existence test in indexingDone as if
            // this run had written it.
            if (os::File::exists(scratch)) os::File::remove(scratch, false);
            location.indexPath = temporary_;
        }
        startCommon(path, client, true, false, location, chosen, skipped);
    }

    void indexingDone(std::int32_t code, const os::String& message, bool cancelled, const os::String& path,
                      std::int32_t result) override {
        os::String text = message;
        const os::Path scratch(temporary_);
        if (!temporary_.isEmpty() && !oldIndex_.isEmpty() && result > 0 && !cancelled &&
            os::File::exists(scratch)) {
            if (AtlasScan::isChosenAtlas(path)) host().closeAtlas();
            IndexingThread::deleteFiles(deletions_, text);
            // The new index takes the old one's place by a rename, so that no
            // moment finds half an index there and no second copy needs room.
            if (os::File::replace(scratch, os::Path(target_))) {
                // When both paths are equal the rename has already replaced the old index, and
                // removing it here would delete the new one.
                if (!oldIndex_.equals(target_)) os::File::remove(os::Path(oldIndex_), false);
            } else if (code == kIndexingOk) {
                // With result set to 0 the base class takes its failure branch: 12 maps indexed
                // but not swapped in are reported as kIndexingFileNotDeleted with the old index's
                // path, and the atlas list is left alone.
                code = kIndexingFileNotDeleted;
                text = oldIndex_;
                result = 0;
            }
        }
        AtlasIndexer::indexingDone(code, text, cancelled, path, result);
        // Posted after the base has told the client, and for failed and cancelled runs as well.
        host().postCommand(kIndexUpdatedCommand);
    }

private:
    os::String oldIndex_;
    os::String temporary_;
    os::String target_;
};

}  // namespace

std::unique_ptr<AtlasIndexer> makeFolderIndexer(IndexingServices services) {
    return std::make_unique<FolderIndexer>(std::move(services));
}

std::unique_ptr<AtlasIndexer> makeUpdateIndexer(IndexingServices services) {
    return std::make_unique<UpdateIndexer>(std::move(services));
}

}  // namespace map
