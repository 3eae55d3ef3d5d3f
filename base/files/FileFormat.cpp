#include "base/files/FileFormat.h"

namespace os {

FileFormatDetector::~FileFormatDetector() = default;

FileFormat::FileFormat(const TrText& displayName, const String& mask, const String& extension,
                       FileFormatDetector* detector)
    : displayName_(displayName), mask_(mask), extension_(extension), detector_(detector) {}

FileFormat::~FileFormat() = default;

bool FileFormat::detect(InputStream* stream) const { return detector_ && detector_->detect(stream); }

FileFormatList::~FileFormatList() = default;

void FileFormatList::add(FileFormat* format) {
    std::unique_ptr<FileFormat> owned(format);
    if (owned) entries_.push_back(std::move(owned));
}

FileFormat* FileFormatList::findByExtension(const String& extension) const {
    for (const auto& entry : entries_) {
        if (!entry->extension().isEmpty() && entry->extension() == extension) return entry.get();
    }
    return nullptr;
}

FileFormat* FileFormatList::detect(InputStream* stream) const {
    for (const auto& entry : entries_) {
        if (entry->detect(stream)) return entry.get();
    }
    return nullptr;
}

}  // namespace os
