// Sorting a list by one column on the in-memory list: the order the row by row
// insertion gives under each key type, the key map, the selection tag, the
// cells that are written back, the elapsed time, and the fast order structure
// against a plain insertion into a vector.

#include "clock.h"
#include "list_sort.h"
#include "memory_list.h"
#include "sorted_insert.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Column 0 holds the row names that identify rows, and column 2 a note that must move with its
// row.
constexpr int kKeyColumn = 1;

// A list of rows named A, B, C, ... in display order (the names ascend, so the
// sorted insert keeps them in that order), with each row's key in column 1
// and a third column that must travel with its row.
class KeyedList : public MemoryListView
{
public:
    // Row names are single letters from 'A', so a list of more than 26 keys would leave the
    // letters behind.
    explicit KeyedList(const std::vector<Text> &keys) : MemoryListView({"名称", "键", "备注"})
    {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Text name(1, static_cast<char>('A' + i));
            const int row = insertRow(name);
            // insertRow returns where the sorted insert put the row, so the row number comes from
            // it rather than from i.
            setCellText(row, 1, keys[i]);
            setCellText(row, 2, "备注" + name);
        }
    }
};

// Column 0 read from top to bottom, e.g. "BCA" when B's row is first.
std::string rowNames(const MemoryListView &list)
{
    std::string names;
    for (int row = 0; row < list.rowCount(); ++row)
        names += list.cellText(row, 0);
    return names;
}

// Every row still holds the cells it started with.
void expectRowsIntact(const MemoryListView &list, const std::vector<Text> &keys)
{
    for (int row = 0; row < list.rowCount(); ++row) {
        const Text name = list.cellText(row, 0);
        // The letter gives the row's place in keys: 'C' is index 2.
        const auto original = static_cast<std::size_t>(name[0] - 'A');
        EXPECT_EQ(list.cellText(row, 1), keys[original]) << "row " << row;
        EXPECT_EQ(list.cellText(row, 2), "备注" + name) << "row " << row;
    }
}

struct OrderCase
{
    const char *what;
    std::vector<Text> keys;
    int keyType;
    bool ascending;
    const char *expected;
    // Left as nullopt, the case flag is passed on unset; "text, case flag omitted" shows that it
    // then sorts as case-sensitive.
    std::optional<bool> caseSensitive = std::nullopt;
    std::vector<Text> keyMap = {};
};

class ListSortOrder : public testing::TestWithParam<OrderCase>
{
};

TEST_P(ListSortOrder, GivesTheOrderOfRowByRowInsertion)
{
    const OrderCase &c = GetParam();
    SCOPED_TRACE(c.what);
    KeyedList list(c.keys);
    // An empty key map is passed as nullptr, so these cases never give the sort an empty map.
    SortListByColumn(list, kKeyColumn, c.keyMap.empty() ? nullptr : &c.keyMap, c.keyType,
                     c.caseSensitive, c.ascending);
    EXPECT_EQ(rowNames(list), c.expected);
    expectRowsIntact(list, c.keys);
}

const Text kFalse = "假";
const Text kTrue = "真";

// Ties keep no fixed order: 3, 7, 3 ascending gives C before A while four equal keys stay ABCD, so
// each expected string is what the row-by-row insertion gives. Non-numbers are 0 and a leading
// number counts: E (0), D (empty) and B (abc) tie at 0, and C (12abc) falls between 1 and 13.
// Under the logical type, 真, 假, 真, 假 places A, then B last, C first, D last: CABD, and descending
// is its reverse, DBAC. A map entry is key:value: 低 becomes 1, 中 2, 高 3, and the unmapped 无 is 0,
// giving DACB.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListSortOrder,
    testing::Values(
        OrderCase{"ties first ascending", {"3", "7", "3"}, kSortKeyNumeric, true, "CAB"},
        OrderCase{"ties first descending", {"3", "7", "3"}, kSortKeyNumeric, false, "BAC"},
        OrderCase{"ties last ascending", {"7", "3", "7"}, kSortKeyNumeric, true, "BAC"},
        OrderCase{"ties last descending", {"7", "3", "7"}, kSortKeyNumeric, false, "CAB"},
        OrderCase{"all equal ascending", {"5", "5", "5", "5"}, kSortKeyNumeric, true, "ABCD"},
        OrderCase{"all equal descending", {"5", "5", "5", "5"}, kSortKeyNumeric, false, "DCBA"},
        OrderCase{"numbers, not texts", {"100", "9", "10"}, kSortKeyNumeric, true, "BCA"},
        OrderCase{"blanks trimmed",
                  {" 100 ",
                   "\xA1\xA1"
                   "9",
                   "10\xA1\xA1  "},
                  kSortKeyNumeric,
                  true,
                  "BCA"},
        OrderCase{"non-numbers count as 0",
                  {"1", "abc", "12abc", "", "0", "13"},
                  kSortKeyNumeric,
                  true,
                  "EDBACF"},
        OrderCase{
            "logical ascending", {kTrue, kFalse, kTrue, kFalse}, kSortKeyLogical, true, "CABD"},
        OrderCase{
            "logical descending", {kTrue, kFalse, kTrue, kFalse}, kSortKeyLogical, false, "DBAC"},
        OrderCase{"logical: the trimmed key must be 假 exactly",
                  {"no", kFalse + " ", kFalse + "x"},
                  kSortKeyLogical,
                  true,
                  "CAB"},
        OrderCase{"text with case", {"b", "B", "a"}, kSortKeyText, true, "BCA", true},
        OrderCase{"text without case", {"b", "B", "a"}, kSortKeyText, true, "CAB", false},
        OrderCase{"text, case flag omitted", {"b", "B", "a"}, kSortKeyText, true, "BCA"},
        OrderCase{"key type 7 is text", {"9", "10"}, 7, true, "BA"},
        OrderCase{"key type -1 is text", {"9", "10"}, -1, true, "BA"},
        OrderCase{"date-times",
                  {"2019-10-28", "2019/10/27 23:59:59", "not a date", "2019年10月28日 00:00:01"},
                  kSortKeyDateTime,
                  true,
                  "CBAD"},
        OrderCase{"key map",
                  {"低", "高", "中", "无"},
                  kSortKeyNumeric,
                  true,
                  "DACB",
                  std::nullopt,
                  {"高:3", "中:2", "低:1"}},
        OrderCase{"key map removes every prefix",
                  {"a", "xz", "xx"},
                  kSortKeyText,
                  true,
                  "CAB",
                  std::nullopt,
                  {"a:xa:y"}},
        OrderCase{"key map: first entry wins",
                  {"a", "1.5"},
                  kSortKeyNumeric,
                  true,
                  "AB",
                  std::nullopt,
                  {"a:1", "a:2"}},
        OrderCase{"key map: a longer key does not match",
                  {"中", "1"},
                  kSortKeyNumeric,
                  true,
                  "AB",
                  std::nullopt,
                  {"中等:5"}},
        OrderCase{"key map: case counts", {"a", "5"}, kSortKeyNumeric, true, "AB", false, {"A:9"}},
        OrderCase{"key map: empty key",
                  {"", "5"},
                  kSortKeyNumeric,
                  true,
                  "BA",
                  std::nullopt,
                  {"x:9", ":7:"}},
        OrderCase{"key map under the logical type",
                  {"yes", "no"},
                  kSortKeyLogical,
                  true,
                  "AB",
                  std::nullopt,
                  {"yes:" + kTrue, "no:" + kFalse}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::to_string(info.index); });

// A cell without an image counts as -1, so the two such rows sort in front of image 0.
TEST(ListSort, ImageTypeComparesImageIndexesAsNumbers)
{
    KeyedList list({"x", "x", "x", "x"});
    const int images[] = {3, -1, 0, -1};
    for (int row = 0; row < 4; ++row) {
        if (images[row] != -1)
            list.setCellImage(row, kKeyColumn, images[row]);
    }
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyImage, {}, true);
    EXPECT_EQ(rowNames(list), "DBCA"); // no image (-1) in front of image 0
    // Images are written back at the rows' new places: C's 0 is now in row 2 and A's 3 in row 3.
    EXPECT_EQ(list.cellImage(2, kKeyColumn), 0);
    EXPECT_EQ(list.cellImage(3, kKeyColumn), 3);

    // The map is matched against the image index as text: A has none, so its -1 becomes 100 and it
    // sorts after B's 5.
    const std::vector<Text> keyMap = {"-1:100"};
    KeyedList mapped({"x", "x"});
    mapped.setCellImage(1, kKeyColumn, 5);
    SortListByColumn(mapped, kKeyColumn, &keyMap, kSortKeyImage, {}, true);
    EXPECT_EQ(rowNames(mapped), "BA");
}

// Each descending pass over equal keys reverses them, so two passes give back the first order.
TEST(ListSort, SecondDescendingSortOfEqualKeysRestoresTheOrder)
{
    KeyedList list({"5", "5", "5"});
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(rowNames(list), "CBA");
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(rowNames(list), "ABC");
}

// The list has three columns, so column 7 gives every row an empty key and the result matches the
// all-equal cases.
TEST(ListSort, AMissingKeyColumnGivesEqualEmptyKeys)
{
    KeyedList list({"3", "1", "2"});
    SortListByColumn(list, 7, nullptr, kSortKeyNumeric, {}, true);
    EXPECT_EQ(rowNames(list), "ABC");
    SortListByColumn(list, 7, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(rowNames(list), "CBA");
}

// The selected row B is tagged with row data 1 while the others stay 0; after the sort the row
// carrying the tag is selected and scrolled into view.
TEST(ListSort, SelectedRowIsTaggedAndSelectedAgain)
{
    KeyedList list({"5", "1", "3"});
    list.setSelectedRow(1);
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, true);
    EXPECT_EQ(rowNames(list), "BCA");
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.lastEnsuredVisibleRow(), 0);
    EXPECT_EQ(list.rowData(0), 1);
    EXPECT_EQ(list.rowData(1), 0);
    EXPECT_EQ(list.rowData(2), 0);
}

TEST(ListSort, WithoutSelectionNoItemDataChangesAndNothingIsSelected)
{
    KeyedList list({"5", "1", "3"});
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, true);
    EXPECT_EQ(rowNames(list), "BCA");
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.lastEnsuredVisibleRow(), -1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.rowData(row), 0);
}

// The first sort leaves A tagged with 1; the second tags B as well, and the first row carrying 1
// after the sort, A, is selected rather than the row the user chose.
TEST(ListSort, TwoTaggedRowsSelectWhicheverComesFirst)
{
    KeyedList list({"5", "1", "3"});
    list.setSelectedRow(0); // A
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, true);
    ASSERT_EQ(rowNames(list), "BCA");
    ASSERT_EQ(list.selectedRow(), 2);
    list.setSelectedRow(0); // B
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(rowNames(list), "ACB");
    EXPECT_EQ(list.rowData(0), 1);
    EXPECT_EQ(list.rowData(2), 1);
    EXPECT_EQ(list.selectedRow(), 0); // A, tagged by the first sort
}

// C already carries 5, so the tag is left as it is and the first row carrying 5 is selected: C in
// the first sort, A in the second.
TEST(ListSort, ANonZeroTagSelectsTheFirstRowCarryingIt)
{
    KeyedList list({"9", "1", "2"});
    list.setRowData(0, 5);
    list.setRowData(2, 5);
    list.setSelectedRow(2); // C
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, true);
    EXPECT_EQ(rowNames(list), "BCA");
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.rowData(1), 5);

    list.setSelectedRow(1); // C again
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(rowNames(list), "ACB");
    EXPECT_EQ(list.selectedRow(), 0); // A carries 5 as well and comes first
}

// Row data, the state image and an image in a column other than the key travel with their rows.
TEST(ListSort, ItemDataAndStateImagesTravelWithTheirRows)
{
    KeyedList list({"3", "1", "2"});
    list.setRowData(0, 7);
    list.setStateImage(1, 2);
    list.setCellImage(2, 2, 4);
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, true);
    ASSERT_EQ(rowNames(list), "BCA");
    EXPECT_EQ(list.stateImage(0), 2);
    EXPECT_EQ(list.cellImage(1, 2), 4);
    EXPECT_EQ(list.rowData(2), 7);
}

// Only the one cell image that is not -1 is written; the state image of B's row is written once
// for each of its three cells.
TEST(ListSort, OnlyImagesOtherThanMinusOneAreWritten)
{
    KeyedList list({"3", "1", "2"});
    list.setCellImage(0, 2, 4);
    list.setStateImage(1, 2);
    const int imageWrites = list.imageWriteCount();
    const int stateWrites = list.stateImageWriteCount();
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, true);
    EXPECT_EQ(list.imageWriteCount() - imageWrites, 1);
    // A row's state image is written once for each of its cells.
    EXPECT_EQ(list.stateImageWriteCount() - stateWrites, 3);
}

// With only the column given, the rewrite is done inside one update that is opened and closed
// again.
TEST(ListSort, RewritesInsideOneUpdate)
{
    KeyedList list({"3", "1", "2"});
    SortListByColumn(list, kKeyColumn);
    EXPECT_EQ(list.completedUpdates(), 1);
    EXPECT_EQ(list.updateDepth(), 0);
}

TEST(ListSort, EmptyListWritesNothingAndSelectsNothing)
{
    MemoryListView list({"名称", "大小"});
    // Two readings are taken, one before the sort and one after: 1042 - 1000 = 42.
    SetNextUptimeReadingsForTest({1000, 1042});
    EXPECT_EQ(SortListByColumn(list, 1), 42);
    EXPECT_EQ(list.cellTextWriteCount(), 0);
    EXPECT_EQ(list.selectedRow(), -1);
    // No rows means no update is opened at all.
    EXPECT_EQ(list.completedUpdates(), 0);
}

TEST(ListSort, OneRowIsRewrittenWithItsOwnContents)
{
    KeyedList list({"9"});
    // One row still has its selection tagged and selected again.
    list.setSelectedRow(0);
    SortListByColumn(list, kKeyColumn, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(rowNames(list), "A");
    EXPECT_EQ(list.cellText(0, 1), "9");
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.rowData(0), 1);
    EXPECT_EQ(list.cellTextWriteCount(), 2 + 3); // the fill, then the rewrite
}

// With no columns nothing can be written back, yet the selected row is still tagged, selected and
// scrolled into view.
TEST(ListSort, ListWithoutColumnsKeepsItsOrderButTagsAndReselects)
{
    MemoryListView list;
    list.insertRow("2");
    list.insertRow("1"); // lands in front: rows "1", "2"
    list.setSelectedRow(1);
    const int writes = list.cellTextWriteCount();
    SortListByColumn(list, 0, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(list.cellText(0, 0), "1");
    EXPECT_EQ(list.cellText(1, 0), "2");
    EXPECT_EQ(list.cellTextWriteCount(), writes);
    EXPECT_EQ(list.rowData(1), 1);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.lastEnsuredVisibleRow(), 1);
}

TEST(ListSort, ElapsedTimeSurvivesAWrapOfTheCounter)
{
    KeyedList list({"2", "1"});
    // The difference is taken on 32 bits: 0x10 - 0xFFFFFFF0 wraps to 0x20, which is 32.
    SetNextUptimeReadingsForTest({0xFFFFFFF0u, 0x10u});
    EXPECT_EQ(SortListByColumn(list, kKeyColumn), 32);
}

// The order a plain vector gives when each key is inserted where
// FindSortedInsertPosition says (or, under the logical type, first or last).
std::vector<int> plainInsertionOrder(const std::vector<Text> &keys, int keyType, bool caseSensitive)
{
    // Positions from FindSortedInsertPosition are 1-based, hence the - 1 on both inserts; order[k]
    // is the index of the key that ends up in place k.
    std::vector<Text> placedKeys;
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        const Text &key = keys[static_cast<std::size_t>(i)];
        int position = 1;
        if (keyType == kSortKeyLogical)
            position = key == "假" ? i + 1 : 1;
        else
            position = FindSortedInsertPosition(placedKeys, key, keyType, caseSensitive);
        placedKeys.insert(placedKeys.begin() + position - 1, key);
        order.insert(order.begin() + position - 1, i);
    }
    return order;
}

std::vector<Text> randomKeys(std::mt19937 &random, int keyType, int count)
{
    // Each type has a pool of awkward keys: ties, blanks, trailing text, empty keys and full-width
    // characters; any type not named here draws from the texts.
    static const std::vector<Text> numbers = {"0",
                                              "1",
                                              "2",
                                              " 7",
                                              "7",
                                              "7.00000005",
                                              "12",
                                              "12abc",
                                              "abc",
                                              "",
                                              "-3",
                                              "1e2",
                                              "100",
                                              "99.5",
                                              "１０",
                                              "\xA1\xA1"
                                              "5",
                                              "6.9999999"};
    static const std::vector<Text> texts = {"a", "A",  "b",  "B",  "ab", "aB",
                                            "",  "中", "ａ", "Ａ", "z"};
    static const std::vector<Text> dates = {
        "2019-10-28", "2019/10/28 13:05:09", "2019年10月28日",      "x",
        "",           "2000-01-01",          "2019-10-28 13:05:09", "1899-12-29 06:00"};
    static const std::vector<Text> logicals = {"真", "假", "x", ""};
    const std::vector<Text> *pool = &texts;
    if (keyType == kSortKeyNumeric)
        pool = &numbers;
    else if (keyType == kSortKeyDateTime)
        pool = &dates;
    else if (keyType == kSortKeyLogical)
        pool = &logicals;
    std::vector<Text> keys;
    for (int i = 0; i < count; ++i) {
        // A third of the keys are fresh numbers, so that the search meets long
        // runs of ties and of distinct values alike.
        if (keyType != kSortKeyLogical && random() % 3 == 0)
            keys.push_back(std::to_string(random() % 500));
        else
            keys.push_back((*pool)[random() % pool->size()]);
    }
    return keys;
}

TEST(PlaceKeysByInsertion, GivesExactlyThePlainInsertionOrder)
{
    // A fixed seed gives the same keys on every run, so a failing case can be run again.
    std::mt19937 random(2024);
    for (const int keyType : {kSortKeyNumeric, kSortKeyText, kSortKeyDateTime, kSortKeyLogical}) {
        for (const bool caseSensitive : {true, false}) {
            // Counts from 0 upward cover an empty list, a single key and lists much longer than
            // any block.
            for (const int count : {0, 1, 2, 5, 50, 700, 4000}) {
                const std::vector<Text> keys = randomKeys(random, keyType, count);
                const std::vector<int> expected = plainInsertionOrder(keys, keyType, caseSensitive);
                // The same keys with blocks of 2, 5 and 128 must give the same order, so where the
                // blocks split cannot change it.
                for (const std::size_t blockSize : {2u, 5u, 128u}) {
                    ASSERT_EQ(PlaceKeysByInsertion(keys, keyType, caseSensitive, blockSize),
                              expected)
                        << "type " << keyType << " case " << caseSensitive << " count " << count
                        << " block " << blockSize;
                }
            }
        }
    }
}

TEST(PlaceKeysByInsertion, SortsALargeListLikeThePlainInsertion)
{
    MemoryListView list({"网址", "大小"});
    std::mt19937 random(99);
    std::vector<Text> keys;
    for (int i = 0; i < 20000; ++i) {
        // The names all have six digits and ascend, so each row lands at the end and row i holds
        // key i.
        const int row = list.insertRow("u" + std::to_string(100000 + i));
        // Keys from 0 to 999 over 20000 rows give about 20 ties for each key.
        keys.push_back(std::to_string(random() % 1000));
        list.setCellText(row, 1, keys.back());
    }
    const std::vector<int> expected = plainInsertionOrder(keys, kSortKeyNumeric, true);
    SortListByColumn(list, 1, nullptr, kSortKeyNumeric, {}, false);
    for (int row = 0; row < list.rowCount(); ++row) {
        // A descending sort gives the ascending insertion order reversed, so row r holds the key
        // that insertion places last but r.
        const auto source = static_cast<std::size_t>(expected[expected.size() - 1 - row]);
        ASSERT_EQ(list.cellText(row, 0), "u" + std::to_string(100000 + source)) << row;
    }
}

} // namespace
