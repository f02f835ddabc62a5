/*
 * Sorts each resource request of the browser into the filtered list or the other list. The
 * request's URL is first sized with QueryContentLength, and its type is the text after the last
 * dot. The row goes to the filtered list when that type occurs in the lower-cased format box. The
 * counts on the result pages change only on timer ticks.
 */
#include "capture.h"

#include "main_window.h"
#include "probe.h"
#include "result_columns.h"

namespace {

// The type: every byte after the URL's last ".", lower-cased; empty when
// there is none.
Text resourceType(const Text &url)
{
    const int dot = FindTextLast(url, ".");
    return ToLowerText(GetTextMiddle(url, dot + 1, GetTextLength(url) - dot));
}

void addFilteredRow(ListView &list, const Text &url, const Text &type, std::int64_t size)
{
    const int row = ListInsertRow(list, url);
    ListSetCellText(list, row, kFilteredType, type);
    ListSetCellText(list, row, kFilteredSize, ConvertToText(size));
}

void addOtherRow(ListView &list, const Text &url, std::int64_t size)
{
    const int row = ListInsertRow(list, url);
    ListSetCellText(list, row, kOtherSize, ConvertToText(size));
}

} // namespace

void OnResourceRequest(MainWindow &window, AquaBrowser &, AquaFrame &, AquaRequest &request, bool &)
{
    const Text url = PackGetRequestUrl(request);
    const std::int64_t size = QueryContentLength(url);
    const Text type = resourceType(url);
    const Text filter = ToLowerText(EditGetText(window.编辑框_探测格式));
    // This is a substring test, not a split on "|": with filter "mp4|flv", a URL ending ".MP4"
    // gives type "mp4", which is found, so the row is filtered.
    if (FindTextFirst(filter, type) != -1)
        addFilteredRow(window.超级列表框_筛选结果, url, type, size);
    else
        addOtherRow(window.超级列表框_其他结果, url, size);
}

Text ToLowerText(const Text &text)
{
    Text copy = text;
    CharLowerInPlace(copy);
    return copy;
}

void RefreshResultCounts(MainWindow &window)
{
    LabelSetCaption(window.透明标签_常规数量,
                    ConvertToText(ListGetRowCount(window.超级列表框_筛选结果)));
    LabelSetCaption(window.透明标签_其他数量,
                    ConvertToText(ListGetRowCount(window.超级列表框_其他结果)));
}

void OnCountTimerTick(MainWindow &window)
{
    RefreshResultCounts(window);
}
