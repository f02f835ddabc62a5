#pragma once

// Where a key belongs in an array of keys held in ascending order, so that
// inserting it there keeps the array ascending. The list sort builds its row
// order by such insertions, one row at a time.

#include "sort_key.h"
#include "text.h"

#include <vector>

// Numbers and day counts closer than this (bound included) compare equal.
inline constexpr double kKeyTolerance = 0.0000001;

// Compares one key with array keys under a key type: numeric, date-time, or
// text for any other. Numeric and date-time keys are converted once here;
// array keys are converted at every comparison.
class SortKeyComparer
{
public:
    SortKeyComparer(const Text &key, int keyType, bool caseSensitive);
    // Negative when the key is below `arrayKey`, 0 when equal, positive above.
    int compareWith(const Text &arrayKey) const;

private:
    const Text &m_key;
    SortKeyType m_keyType;
    bool m_caseSensitive;
    double m_value = 0.0;
};

// The 1-based position, 1 to count + 1, at which `key` is to stand in front of
// the key there now. `keyAt(i)` gives the array key at the 1-based position i.
// The last key is tested first, then the first, then the positions between
// are halved; a key equal to a probed key goes right after it.
template <typename KeyAt>
int FindSortedInsertPosition(int count, KeyAt &&keyAt, const Text &key, int keyType,
                             bool caseSensitive)
{
    if (count <= 0)
        return 1;
    const SortKeyComparer comparer(key, keyType, caseSensitive);
    if (comparer.compareWith(keyAt(count)) >= 0)
        return count + 1;
    if (comparer.compareWith(keyAt(1)) <= 0)
        return 1;
    int lo = 1;
    int hi = count;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        const int order = comparer.compareWith(keyAt(mid));
        if (order == 0) {
            lo = mid;
            break;
        }
        if (order < 0)
            hi = mid;
        else
            lo = mid;
    }
    return lo + 1;
}

int FindSortedInsertPosition(const std::vector<Text> &keys, const Text &key, int keyType,
                             bool caseSensitive);
