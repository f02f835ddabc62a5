#pragma once

// Files opened by number, for writing text lines.

#include "text.h"

// Mode 5: write only, created when missing, its content kept (never
// truncated). Others may open the file meanwhile. The path is the file
// system's own bytes. Gives a file number, 0 when the file cannot be opened
// (an empty path, a missing folder, no permission, a folder, a named pipe or
// anything else that is not a regular file).
inline constexpr int kOpenWriteKeep = 5;
int OpenDiskFile(const Text &path, int mode);
// Moves the write position to the end of the file.
void SeekFileEnd(int file);
// Writes the text's bytes and CR LF at the write position; false when the
// line could not be written whole.
bool WriteTextLines(int file, const Text &text);
void CloseDiskFile(int file);
