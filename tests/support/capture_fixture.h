#pragma once

// A started main window on the stand-in engine with its browser up, and a
// local server for the pages and resources a test raises.

#include "http_test_server.h"
#include "main_window_fixture.h"
#include "standin.h"

#include <memory>

class CaptureFixture : public MainWindowFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    ListView &filtered() { return m_window->超级列表框_筛选结果; }
    ListView &other() { return m_window->超级列表框_其他结果; }

    HttpTestServer m_server;
    std::unique_ptr<StandIn> m_engine;
};
