// The main window under a real window manager: the test program starts its
// own X server and openbox on a display of its own, so the frame is real and
// nothing here reaches other tests' displays. The outer size is measured on
// the X server: the window manager's frame around the program's window.

#include "main_window_fixture.h"
#include "wm_x11.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

bool s_windowManagerRuns = false;

class WindowUnderWindowManager : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        if (!s_windowManagerRuns)
            GTEST_SKIP() << "Xvfb or openbox is not installed";
        MainWindowFixture::SetUp();
    }

    static QWidget *top()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("MainWindow"))
                return widget;
        return nullptr;
    }

    // The outer rectangle once the window manager has framed the window and
    // it has had its chance to settle at the wanted size.
    static std::optional<QRect> settledOuterRectangle(QWidget *window, QSize wanted)
    {
        std::optional<QRect> outer;
        // Either outcome is looked at by the caller.
        (void)QTest::qWaitFor(
            [&] {
                outer = OuterRectangle(window->winId());
                return outer && outer->size() == wanted;
            },
            5000);
        return outer;
    }
};

TEST_F(WindowUnderWindowManager, OuterSizeIncludesTheFrameAndStaysCentred)
{
    startProgram();
    QWidget *window = top();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QSize wanted(876, 526);
    const std::optional<QRect> outer = settledOuterRectangle(window, wanted);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->size(), wanted);
    // The frame takes its part of the whole: the client area is smaller, and
    // still cannot be resized.
    EXPECT_LT(window->width(), wanted.width());
    EXPECT_LT(window->height(), wanted.height());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->frameGeometry().size(), wanted);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(outer->topLeft(), QPoint((screen.width() - wanted.width()) / 2,
                                       (screen.height() - wanted.height()) / 2));
}

} // namespace

// The display and its window manager must exist before the application
// connects to it, and outlive it.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    std::optional<DisplayWithWindowManager> display;
    if (DisplayWithWindowManager::installed()) {
        display.emplace();
        if (!display->ready()) {
            std::fprintf(stderr, "Xvfb with openbox did not start\n");
            return 1;
        }
        ::setenv("DISPLAY", display->name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        s_windowManagerRuns = true;
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
