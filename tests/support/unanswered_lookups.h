#pragma once

// Host names that no name server answers, for the tests of what a size request
// does while it waits for a lookup. This test program's getaddrinfo holds every
// lookup of a name ending in kUnansweredDomain until an UnansweredLookups
// object lets it go, or ten seconds have passed (as the system's resolver
// gives up by default); the lookup then fails. Other names resolve as usual.

inline constexpr char kUnansweredDomain[] = ".unanswered.test";

class UnansweredLookups
{
public:
    UnansweredLookups();
    // Lets every held lookup fail and waits until none is held any more.
    ~UnansweredLookups();
    UnansweredLookups(const UnansweredLookups &) = delete;
    UnansweredLookups &operator=(const UnansweredLookups &) = delete;

    // Lookups held right now.
    int waiting() const;
    // Waits until `count` lookups are held; false when they were not within
    // the time.
    bool waitUntilWaiting(int count, int timeoutMs = 10000) const;
};
