#pragma once

// The row commands of the result lists: the popup menu, and opening,
// copying and deleting the selected row of the list that holds the focus.

struct MainWindow;

void OnFilteredListRightButtonDown(MainWindow &window, int x, int y, int modifiers);
void OnOtherListRightButtonDown(MainWindow &window, int x, int y, int modifiers);
void OnOpenMenu(MainWindow &window);
void OnCopyMenu(MainWindow &window);
void OnDeleteMenu(MainWindow &window);
void OnFilteredListDoubleClick(MainWindow &window, int x, int y, int modifiers);
void OnOtherListDoubleClick(MainWindow &window, int x, int y, int modifiers);
