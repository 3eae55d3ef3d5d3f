// The translator's cache: the 200 most recently used translations, keyed by
// the caller's text pointers (no copies), so only texts that live for the
// whole run may be used as keys.
#pragma once

#include <cstdint>

#include "base/memory/LruCache.h"
#include "base/text/String.h"

namespace os {

struct TranslationKey {
    std::uint32_t hash;
    const char16_t* text;
    const char16_t* pluralText;  // null for a singular lookup
    const char16_t* context;     // null allowed
    std::int32_t pluralIndex;    // 0 for a singular lookup

    // h = h * 31 + unit over a terminated text; 0 for null.
    static std::uint32_t hashText(const char16_t* text) {
        std::uint32_t h = 0;
        if (text) {
            for (; *text; ++text) h = h * 31u + *text;
        }
        return h;
    }

    static TranslationKey make(const char16_t* text, const char16_t* pluralText, const char16_t* context,
                               std::int32_t pluralIndex) {
        const std::uint32_t hash = hashText(text) + hashText(context) + hashText(pluralText) +
                                   static_cast<std::uint32_t>(pluralIndex);
        return TranslationKey{hash, text, pluralText, context, pluralIndex};
    }

    // The same pointer, or both non-null with equal contents.
    static bool sameText(const char16_t* a, const char16_t* b) {
        if (a == b) return true;
        if (!a || !b) return false;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    bool operator==(const TranslationKey& o) const {
        return hash == o.hash && pluralIndex == o.pluralIndex && sameText(text, o.text) &&
               sameText(pluralText, o.pluralText) && sameText(context, o.context);
    }
};

template <>
struct HashKey<TranslationKey> {
    static std::uint32_t hash(const TranslationKey& k) { return k.hash; }
    static bool equal(const TranslationKey& a, const TranslationKey& b) { return a == b; }
};

class TranslationCache {
public:
    static constexpr std::int32_t kCapacity = 200;

    TranslationCache() : cache_(kCapacity, kCapacity) {}

    // The cached translation, made the most recently used; null on a miss.
    const String* lookup(const TranslationKey& key) { return cache_.lookup(key); }
    // Adds an entry after a miss, first dropping the least recently used
    // ones while the cache is full.
    void insert(const TranslationKey& key, const String& translation) { cache_.insert(key, translation); }
    void clear() { cache_.clear(); }
    std::uint32_t count() const { return cache_.count(); }

private:
    LruCache<TranslationKey, String> cache_;
};

}  // namespace os
