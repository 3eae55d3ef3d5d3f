/*
 * Passes link texts on as events, or stores them while delivery is off. deliver and
 * beginDelivering share kept_ and delivering_ under mutex_. raise is called after the lock's block
 * has ended, so a receiver runs without the mutex held.
 */
#include "app/uri/HandedLinks.h"

#include <memory>
#include <utility>

#include "app/uri/LinkText.h"

namespace app {

void HandedLinks::deliver(const os::String& text) {
    {
        os::MutexLock hold(mutex_);
        if (!delivering_) {
            kept_.push_back(text);
            return;
        }
    }
    raise(text);
}

void HandedLinks::beginDelivering() {
    for (;;) {
        os::String text;
        {
            os::MutexLock hold(mutex_);
            if (kept_.empty()) {
                // Set in the same locked step that finds the queue empty: a text arriving during
                // the drain joins the queue's end and cannot overtake older ones.
                delivering_ = true;
                return;
            }
            text = std::move(kept_.front());
            kept_.pop_front();
        }
        raise(text);
    }
}

void HandedLinks::stopDelivering() {
    os::MutexLock hold(mutex_);
    delivering_ = false;
}

void HandedLinks::raise(const os::String& text) {
    UriReceivedEvent event;
    event.text = text;
    events().dispatch(event);
}

HandedLinks* HandedLinks::installIn(PlatformWindow* window) {
    if (window == nullptr) return nullptr;
    // The cast gives null for an empty slot and for an extension of another type; both lead to a
    // new source.
    if (auto* present = dynamic_cast<HandedLinks*>(window->extension(slot()))) return present;
    auto links = std::make_unique<HandedLinks>();
    HandedLinks* installed = links.get();
    window->setExtension(slot(), std::move(links));
    return installed;
}

bool isLinkArgument(const os::String& argument) {
    const std::u16string_view text = viewOf(argument);
    for (const std::int32_t kind : {kUriSchemeOwn, kUriSchemeGeo, kUriSchemeNavigation})
        if (startsWithNoCase(text, Uri::schemeText(kind))) return true;
    return false;
}

}  // namespace app
