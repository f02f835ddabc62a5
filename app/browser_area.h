#pragma once

// The browser area's handlers and its navigation: the embedded browser is
// created when the engine is ready, found again by its host window handle,
// and sent to the address typed in the URL box.

#include "pack.h"
#include "text.h"

#include <cstdint>

struct MainWindow;

// The browser's host window handle; 0 until a browser was created.
extern std::int32_t BrowserWindowHandle;
// The address the browser opens first; also the URL box's first text.
extern Text StartPageAddress;

// The key code of Enter, which opens the address typed in the URL box.
inline constexpr int kEnterKey = 13;

// Whether Open loads an address now: a browser exists and the engine makes an
// address of the URL box's text. Only then may Open cut a waiting size
// request short; an Open with a box of blanks still empties the lists and
// hands the text on, and the engine loads nothing.
bool OpenWillLoad(MainWindow &window);

void OnEngineReady(MainWindow &window);
void OnBrowserCreated(MainWindow &window, AquaBrowser &浏览器);
void OnOpenButtonClick(MainWindow &window);
void OnUrlBoxKeyDown(MainWindow &window, int keyCode, int modifiers);
void OnUrlBoxDoubleClick(MainWindow &window, int x, int y, int modifiers);
