#pragma once

// The screen edge: the program's GBK texts meet Qt's Unicode only here.

#include "gbk.h"
#include "text.h"

#include <QString>

inline QString ToScreen(const Text &text)
{
    return QString::fromStdString(GbkToUtf8(text));
}
inline Text FromScreen(const QString &text)
{
    return Utf8ToGbk(text.toStdString());
}
