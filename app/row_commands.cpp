#include "row_commands.h"

#include "capture.h"
#include "desktop.h"
#include "main_window.h"
#include "result_columns.h"

namespace {

constexpr const char *kPopupMenu = "菜单";

using RowAction = void (*)(MainWindow &, ListView &, int row);

// Menu commands act on the list that holds the focus when they run, the
// filtered list first; with neither focused they do nothing.
void onFocusedList(MainWindow &window, RowAction action)
{
    for (ListView *list : {&window.超级列表框_筛选结果, &window.超级列表框_其他结果}) {
        if (HasInputFocus(*list)) {
            action(window, *list, ListSelectedRow(*list));
            return;
        }
    }
}

void openRow(MainWindow &, ListView &list, int row)
{
    AppOpenAddress(ListGetCellText(list, row, kAddressColumn));
}

void copyRow(MainWindow &, ListView &list, int row)
{
    SetClipboardText(ListGetCellText(list, row, kAddressColumn));
}

void deleteRow(MainWindow &window, ListView &list, int row)
{
    ListDeleteRow(list, row);
    RefreshResultCounts(window);
}

// The popup returns at once, so the list goes on to handle the press (it
// selects the row clicked); the item chosen later runs as its menu command.
void showPopup(MainWindow &window)
{
    ShowPopupMenu(window.window, kPopupMenu);
}

} // namespace

void OnFilteredListRightButtonDown(MainWindow &window, int, int, int)
{
    showPopup(window);
}

void OnOtherListRightButtonDown(MainWindow &window, int, int, int)
{
    showPopup(window);
}

void OnOpenMenu(MainWindow &window)
{
    onFocusedList(window, openRow);
}

void OnCopyMenu(MainWindow &window)
{
    onFocusedList(window, copyRow);
}

void OnDeleteMenu(MainWindow &window)
{
    onFocusedList(window, deleteRow);
}

void OnFilteredListDoubleClick(MainWindow &window, int, int, int)
{
    ListView &list = window.超级列表框_筛选结果;
    openRow(window, list, ListSelectedRow(list));
}

void OnOtherListDoubleClick(MainWindow &window, int, int, int)
{
    ListView &list = window.超级列表框_其他结果;
    openRow(window, list, ListSelectedRow(list));
}
