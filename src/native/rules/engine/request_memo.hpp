#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace tovra::native::rules::engine {

// Work that several rules of one request share: each kind of value is built by the first rule
// that asks for it and dropped with the request, so nothing outlives the evaluation. One request
// runs on one thread: the memo takes no lock.
class RequestMemo {
public:
    // The request's value of type T, built by `build` on the first call.
    template <class T, class Build>
    const T& get_or_build(Build&& build) {
        const void* const key = &kKey<T>;
        for (const Entry& entry : entries_) {
            if (entry.key == key) {
                return *static_cast<const T*>(entry.value.get());
            }
        }
        auto value = std::make_shared<T>(std::forward<Build>(build)());
        const T& stored = *value;
        entries_.push_back({key, std::move(value)});
        return stored;
    }

private:
    template <class T>
    static constexpr char kKey = 0;  // one address per value type

    struct Entry {
        const void* key;
        std::shared_ptr<const void> value;
    };
    std::vector<Entry> entries_;
};

}  // namespace tovra::native::rules::engine
