#include "unanswered_lookups.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <string_view>

namespace {

using namespace std::chrono_literals;

struct HeldLookups
{
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    int generation = 0; // moves on each time the held lookups are let go
};

HeldLookups &heldLookups()
{
    static HeldLookups held;
    return held;
}

bool isUnanswered(const char *node)
{
    const std::string_view name = node ? node : "";
    return name.ends_with(kUnansweredDomain);
}

// Holds the lookup as a silent name server would, until let go or the
// resolver's own limit has passed.
int holdLookup()
{
    HeldLookups &held = heldLookups();
    std::unique_lock lock(held.mutex);
    const int generation = held.generation;
    ++held.waiting;
    held.changed.notify_all();
    held.changed.wait_for(lock, 10s, [&] { return held.generation != generation; });
    --held.waiting;
    held.changed.notify_all();
    return EAI_AGAIN;
}

using LookupFunction = int (*)(const char *, const char *, const addrinfo *, addrinfo **);

LookupFunction systemLookup()
{
    static const auto lookup = reinterpret_cast<LookupFunction>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return lookup;
}

} // namespace

// Takes the place of the C library's for this program (libcurl's resolver
// threads call it by name).
extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints,
                           addrinfo **result) noexcept
{
    if (isUnanswered(node))
        return holdLookup();
    return systemLookup()(node, service, hints, result);
}

UnansweredLookups::UnansweredLookups() = default;

UnansweredLookups::~UnansweredLookups()
{
    HeldLookups &held = heldLookups();
    std::unique_lock lock(held.mutex);
    ++held.generation;
    held.changed.notify_all();
    held.changed.wait_for(lock, 10s, [&] { return held.waiting == 0; });
}

int UnansweredLookups::waiting() const
{
    HeldLookups &held = heldLookups();
    const std::lock_guard lock(held.mutex);
    return held.waiting;
}

bool UnansweredLookups::waitUntilWaiting(int count, int timeoutMs) const
{
    HeldLookups &held = heldLookups();
    std::unique_lock lock(held.mutex);
    return held.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return held.waiting >= count; });
}
