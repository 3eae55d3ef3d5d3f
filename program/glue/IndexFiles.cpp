#include "program/glue/IndexFiles.h"

#include "app/content/ContentFolders.h"
#include "search/textindex/TextIndexFile.h"

namespace program {

std::unique_ptr<app::Service> makeIndexFiles() {
    return std::make_unique<search::TextIndexFile>(app::ContentFolders::root().text());
}

}  // namespace program
