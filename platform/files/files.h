#pragma once

// files/: files and folders by path, the run directory, and files opened by
// number for writing lines (disk_file.h). It uses text/, the POSIX file calls
// and /proc/self/exe.

// Files and folders as the program's handlers see them. A path is a Text of
// the file system's own bytes (UTF-8 on a usual desktop), handed to the system
// unchanged; it never passes through the code page of the program's texts.

#include "text.h"

#include <optional>

// The folder part of a path: the bytes before its last "/"; the empty text
// when the path has no "/" or only the one in front.
Text FolderOfPath(const Text &path);
// The name part of a path: the bytes after its last "/", or the whole path.
Text NameOfPath(const Text &path);

// The target a symbolic link names, as stored in the link (up to PATH_MAX
// bytes); the empty text when `link` is no link or cannot be read.
Text ReadLinkTarget(const Text &link);

// The directory of the running program file, never ending in "/"; the empty
// text for a program in "/".
Text GetRunDirectory();
// Test seam: GetRunDirectory gives `directory` until it is reset with nullopt.
void SetRunDirectoryForTest(std::optional<Text> directory);

// True when an entry of that name exists, file or folder; the empty path never.
bool CheckFileExists(const Text &path);

// 16 (the directory attribute) for a directory or a link to one, 0 otherwise.
int PathIsDirectory(const Text &path);

// All bytes of the file; empty when it cannot be opened or read. Only a
// regular file can be opened: a named pipe, a device or a folder cannot.
ByteBlock ReadWholeFile(const Text &path);
// Creates or truncates the file and writes the bytes. False, with nothing
// written, when the file cannot be opened (a folder, a named pipe or other
// entry that is not a regular file, a missing parent, no permission, held by
// another writer); false as well when writing fails.
bool WriteWholeFile(const Text &path, const ByteBlock &bytes);
