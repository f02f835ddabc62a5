// The in-memory list that stands in for the report list in the tests and
// benchmarks: its sorted insert and its rows and selection.

#include "memory_list.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MemoryList, InsertsByColumnZeroBytesAfterEqualRows)
{
    MemoryListView list({"网址", "大小"});
    struct Insert
    {
        const char *text;
        int expectedRow;
    };
    const Insert inserts[] = {{"b", 0},    {"a", 0}, {"c", 2}, {"b", 2},
                              {"网址", 4}, {"B", 0}, {"", 0}};
    for (const Insert &insert : inserts)
        EXPECT_EQ(list.insertRow(insert.text), insert.expectedRow) << insert.text;
    std::string order;
    for (int row = 0; row < list.rowCount(); ++row)
        order += list.cellText(row, 0) + "|";
    EXPECT_EQ(order, "|B|a|b|b|c|网址|");
    EXPECT_EQ(list.rowData(3), 0);
    EXPECT_EQ(list.stateImage(3), -1);
    EXPECT_EQ(list.cellImage(3, 1), -1);
}

TEST(MemoryList, KeepsRowsAndSelectionInStepWithChanges)
{
    MemoryListView list({"网址"});
    list.insertRow("b");
    list.insertRow("d");
    list.setSelectedRow(1);
    list.insertRow("a"); // in front of the selected row
    EXPECT_EQ(list.selectedRow(), 2);
    list.setCellText(0, 0, "z"); // a changed text moves no row
    EXPECT_EQ(list.cellText(0, 0), "z");
    list.addColumn("大小");
    EXPECT_EQ(list.cellText(2, 0), "d");
    EXPECT_EQ(list.cellText(2, 1), "");
    list.deleteRow(0);
    EXPECT_EQ(list.selectedRow(), 1);
    list.deleteRow(1);
    EXPECT_EQ(list.selectedRow(), -1);
    list.deleteRow(7);
    EXPECT_EQ(list.rowCount(), 1);
    list.deleteAllRows();
    EXPECT_EQ(list.rowCount(), 0);
}

} // namespace
