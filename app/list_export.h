#pragma once

// Exporting a result list's addresses to a text file, one per line, added
// at the end of the file the user names.

struct MainWindow;

void OnExportFilteredClick(MainWindow &window);
void OnExportOtherClick(MainWindow &window);
