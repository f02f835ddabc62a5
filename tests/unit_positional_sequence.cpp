// The list sort's order container against a plain vector.

#include "positional_sequence.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// A fixed seed makes each run draw the same 3000 positions. Block sizes from 2 to 128 make blocks
// fill and split at different rates against the same reference vector.
TEST(PositionalSequence, MatchesAVectorUnderRandomInserts)
{
    std::mt19937 random(7);
    for (const std::size_t blockSize : {2u, 3u, 16u, 128u}) {
        PositionalSequence<int> sequence(blockSize);
        std::vector<int> expected;
        for (int value = 0; value < 3000; ++value) {
            // The range 0 to size inclusive lets a draw append at the very end as well as insert
            // before any element.
            const int position = static_cast<int>(random() % (expected.size() + 1));
            sequence.insert(position, value);
            expected.insert(expected.begin() + position, value);
        }
        ASSERT_EQ(sequence.size(), static_cast<int>(expected.size()));
        std::vector<int> all;
        sequence.forEach([&all](int value) { all.push_back(value); });
        EXPECT_EQ(all, expected) << "block size " << blockSize;
        // The stride of 37 spot-checks random access across the whole sequence without reading
        // every element.
        for (int position = 0; position < sequence.size(); position += 37)
            ASSERT_EQ(sequence.at(position), expected[static_cast<std::size_t>(position)]);
    }
}

std::vector<char> contentsOf(const PositionalSequence<char> &sequence)
{
    std::vector<char> all;
    sequence.forEach([&all](char value) { all.push_back(value); });
    return all;
}

TEST(PositionalSequence, InsertsAtTheEndsAndTakesPositionsOutsideAsTheEnds)
{
    // Each step lists the full contents expected after its insert; in the steps, position 5 past a
    // one-element sequence appends, and -3 prepends.
    const struct
    {
        int position;
        char value;
        std::vector<char> expected;
    } steps[] = {
        {0, 'a', {'a'}},
        {5, 'b', {'a', 'b'}},
        {-3, 'c', {'c', 'a', 'b'}},
        {1, 'd', {'c', 'd', 'a', 'b'}},
        {4, 'e', {'c', 'd', 'a', 'b', 'e'}},
        {0, 'f', {'f', 'c', 'd', 'a', 'b', 'e'}},
        {3, 'g', {'f', 'c', 'd', 'g', 'a', 'b', 'e'}},
    };
    PositionalSequence<char> sequence(2); // small blocks, so that blocks split
    for (const auto &step : steps) {
        SCOPED_TRACE(step.value);
        sequence.insert(step.position, step.value);
        EXPECT_EQ(contentsOf(sequence), step.expected);
        ASSERT_EQ(sequence.size(), static_cast<int>(step.expected.size()));
        // After each step, at() must agree with the forEach order at every position.
        for (int position = 0; position < sequence.size(); ++position)
            EXPECT_EQ(sequence.at(position), step.expected[static_cast<std::size_t>(position)]);
    }
}

} // namespace
