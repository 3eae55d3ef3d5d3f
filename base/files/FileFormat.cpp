/*
 * Finds the kind of a file in an ordered list, either by its extension or by letting the entries
 * probe the stream one after another, each through its own detector if it has one.
 */
#include "base/files/FileFormat.h"

#include "base/streams/Stream.h"

namespace os {

FileType::FileType(const TrText& displayName, const String& mask, const String& extension)
    : displayName_(displayName), mask_(mask), extension_(extension) {}

FileType::~FileType() = default;

bool FileType::probe(InputStream*) const { return false; }

FormatDetector::~FormatDetector() = default;

bool FormatDetector::probe(InputStream* stream) {
    if (!stream) return false;
    const bool accepted = recognise(*stream);
    stream->seek(0, kSeekBegin);
    return accepted;
}

FileFormat::FileFormat(const TrText& displayName, const String& mask, const String& extension,
                       FormatDetector* detector)
    : FileType(displayName, mask, extension), detector_(detector) {}

FileFormat::~FileFormat() = default;

// The test here covers an entry without a detector; a null stream is refused one level down, in
// the detector's probe.
bool FileFormat::probe(InputStream* stream) const { return detector_ && detector_->probe(stream); }

FormatList::~FormatList() = default;

void FormatList::add(FileType* entry) {
    // Taken over before the push, so the entry is freed if the vector throws while growing.
    std::unique_ptr<FileType> owned(entry);
    if (owned) entries_.push_back(std::move(owned));
}

FileType* FormatList::findByExtension(const String& extension) const {
    for (const auto& entry : entries_) {
        // Without the emptiness test, an empty extension would find the first entry that no name
        // selects.
        if (!entry->extension().isEmpty() && entry->extension() == extension) return entry.get();
    }
    return nullptr;
}

FileType* FormatList::detect(InputStream* stream) const {
    for (const auto& entry : entries_) {
        if (entry->probe(stream)) return entry.get();
    }
    return nullptr;
}

}  // namespace os
