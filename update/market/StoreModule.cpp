#include "update/market/StoreModule.h"

namespace update {

namespace {
// Installed and cleared by the application thread at start-up and shut-down.
StoreModule* gStore = nullptr;
}  // namespace

StoreProduct::~StoreProduct() = default;

StoreModule::~StoreModule() {
    if (gStore == this) gStore = nullptr;
}
StoreModule* StoreModule::current() { return gStore; }
void StoreModule::setCurrent(StoreModule* store) { gStore = store; }

}  // namespace update
