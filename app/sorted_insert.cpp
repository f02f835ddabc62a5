/*
 * Compares a key with array keys for the sorted-insert search, and lets that search read a vector
 * by 1-based position.
 */
#include "sorted_insert.h"

#include "text_compare.h"

namespace {

int compareNumbers(double key, double arrayKey)
{
    const double difference = key - arrayKey;
    // Differences within the tolerance count as equal: 1.00000005 against 1.0 differs by
    // 0.00000005, so the result is 0.
    if (difference < -kKeyTolerance)
        return -1;
    return difference > kKeyTolerance ? 1 : 0;
}

double valueOf(const Text &text, SortKeyType keyType)
{
    return keyType == kSortKeyDateTime ? ConvertToDateTime(text) : ConvertToNumber(text);
}

// Numbers and date-times compare by value; every other key type as text.
SortKeyType comparedAs(int keyType)
{
    // Logical, image and any unknown key number fall through to text here.
    if (keyType == kSortKeyNumeric || keyType == kSortKeyDateTime)
        return static_cast<SortKeyType>(keyType);
    return kSortKeyText;
}

} // namespace

SortKeyComparer::SortKeyComparer(const Text &key, int keyType, bool caseSensitive)
    : m_key(key), m_keyType(comparedAs(keyType)), m_caseSensitive(caseSensitive)
{
    // Text keys are compared as they stand, so only numeric and date-time keys are converted.
    if (m_keyType != kSortKeyText)
        m_value = valueOf(m_key, m_keyType);
}

int SortKeyComparer::compareWith(const Text &arrayKey) const
{
    if (m_keyType == kSortKeyText)
        return CompareTexts(m_key, arrayKey, m_caseSensitive);
    return compareNumbers(m_value, valueOf(arrayKey, m_keyType));
}

int FindSortedInsertPosition(const std::vector<Text> &keys, const Text &key, int keyType,
                             bool caseSensitive)
{
    return FindSortedInsertPosition(
        static_cast<int>(keys.size()),
        [&keys](int position) -> const Text & {
            // The search counts from 1 and the vector from 0, so position 1 reads keys[0].
            return keys[static_cast<std::size_t>(position - 1)];
        },
        key, keyType, caseSensitive);
}
