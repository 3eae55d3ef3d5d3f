// The reusable indexing services that the market and the updater start
// after map downloads: one indexes a folder that was added, the other
// rebuilds the index of a folder whose maps an update replaced.  Both run an
// IndexingThread, record the atlas in the atlas list when maps were indexed
// and tell their client how it went.  Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "map/atlas/IndexingThread.h"

namespace map {

class AtlasLocation;

class AtlasIndexerClient {
public:
    virtual ~AtlasIndexerClient() = default;
    virtual void done(const os::String& path) = 0;
    // message: translated, at most 255 characters.
    virtual void failed(const os::String& message) = 0;
    virtual void cancelled() = 0;
};

class AtlasIndexer : public IndexingCompletion {
public:
    // The command posted once the update form has put its index in place.
    static constexpr std::int32_t kIndexUpdatedCommand = 42;
    // The temporary index the update form builds before it takes the place
    // of the old one.
    static constexpr const char16_t* kUpdateIndexName = u"UpdateIndex.tmp";

    // Cancels a running job and waits for it.
    ~AtlasIndexer() override;

    // chosen and skipped: the parts of the folder's atlases that the user
    // chose and the ones always left out.
    virtual void start(const os::String& path, AtlasIndexerClient& client,
                       const std::vector<os::String>& chosen = {},
                       const std::vector<os::String>& skipped = {}) = 0;

    void indexingDone(std::int32_t code, const os::String& message, bool cancelled, const os::String& path,
                      std::int32_t result) override;

    bool isRunning() { return thread_.isRunning(); }
    void cancel() { thread_.cancel(); }
    // The text of the last outcome: the message a failure showed, or what a
    // success could not do ("Unable to delete files ...").
    const os::String& lastMessage() const { return lastMessage_; }

protected:
    explicit AtlasIndexer(IndexingServices services);

    void startCommon(const os::String& path, AtlasIndexerClient& client, bool keepFiles, bool showProgress,
                     const AtlasLocation& location, const std::vector<os::String>& chosen,
                     const std::vector<os::String>& skipped);
    IndexingHost& host() { return services_.hostOrDefault(); }

    IndexingServices services_;
    IndexingThread thread_;
    AtlasIndexerClient* client_ = nullptr;
    os::String lastMessage_;
    // The map files the conflict report names for deletion, when the user
    // agreed to delete them.
    std::vector<os::String> deletions_;
};

// Indexes a folder of maps that was added.
std::unique_ptr<AtlasIndexer> makeFolderIndexer(IndexingServices services);
// Rebuilds the index of a folder after an update replaced maps in it.
std::unique_ptr<AtlasIndexer> makeUpdateIndexer(IndexingServices services);

}  // namespace map
