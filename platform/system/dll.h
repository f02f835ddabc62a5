#pragma once

// Calls into shared libraries named at run time. BindNextDllCall loads a
// library by its full path and binds one of its exports; the next CallBound
// goes to that export and ends the binding. Loaded libraries are kept, up to
// kMaxHeldDlls, so a library bound again is not loaded again.

#include "text.h"

#include <optional>
#include <vector>

inline constexpr int kMaxHeldDlls = 20;

// Ends any pending binding, then loads `file` (resolved to its full path)
// unless it is already held, and looks `exportName` up. True when the export
// was found: the next CallBound goes to it. False when the library does not
// load or lacks the export; a library loaded only for this test is unloaded
// again. Held libraries are identified by full path without regard to ASCII
// case; the oldest is unloaded only when one more has to be kept.
bool BindNextDllCall(const Text &file, const Text &exportName);
// Only ends a pending binding; gives true.
bool BindNextDllCall();

// The pending binding's address, and the binding ends; nullptr when none.
void *TakeBoundExport();

// Calls the bound export as a function of type `Signature`, e.g.
// CallBound<std::int32_t(const void *, std::int32_t)>(data, size), and ends
// the binding. Nothing is called and nullopt comes back when none is pending.
template <typename Signature> struct BoundCall;

template <typename Result, typename... Params> struct BoundCall<Result(Params...)>
{
    static std::optional<Result> call(Params... args)
    {
        void *address = TakeBoundExport();
        if (address == nullptr)
            return std::nullopt;
        return reinterpret_cast<Result (*)(Params...)>(address)(args...);
    }
};

template <typename Signature, typename... Args> auto CallBound(Args &&...args)
{
    return BoundCall<Signature>::call(std::forward<Args>(args)...);
}

// Test seams: the full paths of the held libraries, oldest first, and a way to
// unload them all between tests.
std::vector<Text> HeldDllPathsForTest();
void ReleaseHeldDllsForTest();
