#pragma once

// Conversion between the program's code page 936 texts and UTF-8, used only
// where a text meets the screen, Qt or the browser engine. Paths never come
// here: they are the file system's own bytes.

#include <string>

// GBK bytes → UTF-8. A byte sequence the code page does not define becomes
// U+FFFD; an ASCII byte is never taken into such a sequence.
std::string GbkToUtf8(const std::string &gbk);
// UTF-8 → GBK bytes. A character the code page lacks becomes "?".
std::string Utf8ToGbk(const std::string &utf8);
