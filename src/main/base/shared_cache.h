// SharedCache: objects kept by a key that says what they are made of (a shader's text, an
// image's bytes), so that what is asked for again is taken instead of made again, and a sweep
// that drops whatever nobody uses any more.
//
// The cache holds one shared reference to each object; whoever uses one keeps a reference of its
// own, usually in a CacheHolds list that lives as long as the user. drop_unused() then erases
// every entry whose only reference is the cache's. forget() erases the entries from the cache
// alone: their users keep them, and the next request for the key makes a fresh one.
// Single-threaded.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// What a user holds of one or more caches: the entries it took stay alive, and stay in their
// cache, while it exists.
using CacheHolds = std::vector<std::shared_ptr<const void>>;

template <class Key, class Value>
class SharedCache {
public:
    // The object under `key`, or null.
    template <class K>
    std::shared_ptr<Value> find(const K& key) const {
        const auto found = entries_.find(key);
        return found != entries_.end() ? found->second : nullptr;
    }

    // The object under `key`, made by `make()` (which returns a Value) and kept when there is
    // none yet.
    template <class Make>
    std::shared_ptr<Value> find_or_make(Key key, Make&& make) {
        if (std::shared_ptr<Value> found = find(key)) return found;
        return insert(std::move(key), std::make_shared<Value>(make()));
    }

    // Keeps `value` under `key`, replacing what was there (its users keep the old one).
    std::shared_ptr<Value> insert(Key key, std::shared_ptr<Value> value) {
        entries_.insert_or_assign(std::move(key), value);
        return value;
    }

    void drop_unused() {
        std::erase_if(entries_, [](const auto& entry) { return entry.second.use_count() == 1; });
    }

    void forget() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }

private:
    std::map<Key, std::shared_ptr<Value>, std::less<>> entries_;
};
