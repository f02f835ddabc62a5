#pragma once

// Sorting a result list by size, from its column headers or the popup menu;
// the sort arrow in the column titles is the only record of the direction.

struct MainWindow;

void OnFilteredListHeaderClick(MainWindow &window, int column);
void OnOtherListHeaderClick(MainWindow &window, int column);
void OnSortDescendingMenu(MainWindow &window);
void OnSortAscendingMenu(MainWindow &window);
