/*
 * Keeps the current platform window and its extension table, whose size is fixed at construction
 * from the slots numbered so far.
 */
#include "app/window/PlatformWindow.h"

#include <atomic>
#include <new>

namespace app {
namespace {

PlatformWindow* g_instance = nullptr;

std::atomic<std::uint32_t>& slotCounter() {
    // A local static is set up on first call, so static initialisers in other files can number
    // slots in any order.
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

}  // namespace

PlatformWindow* PlatformWindow::instance() { return g_instance; }

std::uint32_t PlatformWindow::nextExtensionSlot() { return slotCounter()++; }
std::uint32_t PlatformWindow::extensionSlotCount() { return slotCounter().load(); }

PlatformWindow::PlatformWindow() {
    if (!extensions_.resize(extensionSlotCount())) throw std::bad_alloc();
    g_instance = this;
}

PlatformWindow::~PlatformWindow() {
    // A newer window may have replaced this one, and its pointer must stay.
    if (g_instance == this) g_instance = nullptr;
}

PlatformExtension* PlatformWindow::extension(std::uint32_t slot) {
    return slot < extensions_.count() ? extensions_[slot] : nullptr;
}

void PlatformWindow::setExtension(std::uint32_t slot, std::unique_ptr<PlatformExtension> extension) {
    if (slot >= extensions_.count()) return;
    delete extensions_[slot];
    extensions_.set(slot, extension.release());
}

}  // namespace app
