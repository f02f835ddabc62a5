#include "list_export.h"

#include "dialogs.h"
#include "disk_file.h"
#include "main_window.h"
#include "result_columns.h"

namespace {

constexpr const char *kSavedMessage = "保存成功！";

// Appends the address of every row; true when every line was written.
bool appendAddresses(int file, const ListView &list)
{
    bool allWritten = true;
    const int rows = ListGetRowCount(list);
    for (int row = 0; row < rows; ++row) {
        SeekFileEnd(file);
        if (!WriteTextLines(file, ListGetCellText(list, row, kAddressColumn)))
            allWritten = false;
    }
    return allWritten;
}

// Once the user has confirmed the file: appends the list as it stands then.
void writeExport(MainWindow &window, const ListView &list)
{
    const int file = OpenDiskFile(CommonDialogGetFileName(window.通用对话框1), kOpenWriteKeep);
    if (file == 0)
        return;
    const bool allWritten = appendAddresses(file, list);
    CloseDiskFile(file);
    if (allWritten)
        ShowMessageBox(kSavedMessage, 0);
}

// The dialog returns at once; the export goes on when the user confirms a
// file, and a cancelled dialog ends it.
void exportList(MainWindow &window, const ListView &list)
{
    ShowCommonDialog(window.通用对话框1, [&window, &list] { writeExport(window, list); });
}

} // namespace

void OnExportFilteredClick(MainWindow &window)
{
    exportList(window, window.超级列表框_筛选结果);
}

void OnExportOtherClick(MainWindow &window)
{
    exportList(window, window.超级列表框_其他结果);
}
