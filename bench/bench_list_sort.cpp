// Times the size sort of lists of 1,000, 10,000 and 100,000 rows with random
// sizes, on the in-memory list and on the real list (offscreen, shown), and
// prints each figure with the growth from 10,000 to 100,000 rows. Each figure
// is the best of a few runs on fresh lists, so that a busy machine disturbs
// it less.

#include "list_sort.h"
#include "memory_list.h"
#include "qt_list.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int kSizeColumn = 2;
constexpr int kRowCounts[] = {1000, 10000, 100000};
constexpr int kRuns = 5;

// Rows as the capture adds them: URL (ascending, so each insert appends),
// type, and a random size.
void fill(ListView &list, int rows, std::mt19937 &random)
{
    list.beginUpdate();
    for (int i = 0; i < rows; ++i) {
        const int row =
            list.insertRow("http://example.com/media/" + std::to_string(1000000 + i) + ".jpg");
        list.setCellText(row, 1, "jpg");
        list.setCellText(row, kSizeColumn, std::to_string(random() % 200000000u));
    }
    list.endUpdate();
}

template <typename Work> double millisecondsOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Figures
{
    double randomAscending = 0;
    double descending = 0;
};

Figures sortTwice(ListView &list, bool repaint)
{
    Figures figures;
    figures.randomAscending = millisecondsOf([&] {
        SortListByColumn(list, kSizeColumn, nullptr, kSortKeyNumeric, {}, true);
        if (repaint)
            QApplication::processEvents();
    });
    figures.descending = millisecondsOf([&] {
        SortListByColumn(list, kSizeColumn, nullptr, kSortKeyNumeric, {}, false);
        if (repaint)
            QApplication::processEvents();
    });
    return figures;
}

Figures benchMemoryList(int rows)
{
    std::mt19937 random(static_cast<unsigned>(rows));
    MemoryListView list({"网址", "类型", "大小(KB)"});
    fill(list, rows, random);
    return sortTwice(list, false);
}

Figures benchQtList(int rows)
{
    std::mt19937 random(static_cast<unsigned>(rows));
    QWidget window;
    window.resize(876, 526);
    QtListView list("超级列表框_筛选结果", &window);
    list.addColumn("网址", 600);
    list.addColumn("类型", 100);
    list.addColumn("大小(KB)", 100);
    list.widget()->setGeometry(8, 70, 840, 368);
    fill(list, rows, random);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "window not exposed\n");
    QApplication::processEvents();
    list.setSelectedRow(rows / 2);
    return sortTwice(list, true);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Rounds over all sizes rather than runs of one size, so that a slow
    // spell of the machine does not fall on one size alone.
    std::map<std::pair<bool, int>, Figures> results;
    for (int round = 0; round < kRuns; ++round) {
        for (const bool onQt : {false, true}) {
            for (const int rows : kRowCounts) {
                const Figures next = onQt ? benchQtList(rows) : benchMemoryList(rows);
                const auto [entry, first] = results.try_emplace({onQt, rows}, next);
                Figures &best = entry->second;
                best.randomAscending = std::min(best.randomAscending, next.randomAscending);
                best.descending = std::min(best.descending, next.descending);
            }
        }
    }
    for (const auto &[kind, figures] : results) {
        std::printf("%-12s %7d rows: random sizes ascending %9.1f ms, then descending %9.1f ms\n",
                    kind.first ? "Qt list" : "memory list", kind.second, figures.randomAscending,
                    figures.descending);
    }
    for (const bool onQt : {false, true}) {
        const double ratio =
            results[{onQt, 100000}].randomAscending / results[{onQt, 10000}].randomAscending;
        std::printf("%-12s 100,000 / 10,000 rows: %.1f times\n", onQt ? "Qt list" : "memory list",
                    ratio);
    }
    return 0;
}
