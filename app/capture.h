#pragma once

// Resource capture: every resource the browser is about to load becomes one
// row of the filtered list or of the other list, with its size.

#include "pack.h"
#include "text.h"

struct MainWindow;

void OnResourceRequest(MainWindow &window, AquaBrowser &浏览器, AquaFrame &框架,
                       AquaRequest &request, bool &拷贝资源数据);
// A lower-cased copy of the text.
Text ToLowerText(const Text &text);
void RefreshResultCounts(MainWindow &window);
void OnCountTimerTick(MainWindow &window);
