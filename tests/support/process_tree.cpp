/*
 * Reads /proc to list the processes below this one. Every numeric entry gives a pid, its stat file
 * its name and parent, and its statm file its resident memory. DescendantProcesses joins names and
 * parents into a parent-to-children map and walks it down from this process, and
 * EngineHelperProcesses sums the entries that carry one name.
 */
#include "process_tree.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

struct StatLine
{
    std::string name;
    int parent = 0;
};

// /proc/<pid>/stat: the name stands in parentheses and may hold blanks, so
// the fields after it are read from the last ")".
bool readStat(int pid, StatLine &stat)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    stat.name = line.substr(open + 1, close - open - 1);
    char state = 0;
    // The state letter comes first after the name, then the parent pid: for "12 (a) b) S 7 ..."
    // the name is "a) b" and the parent is 7. A file that cannot be read or parsed makes the
    // caller skip the pid.
    return std::sscanf(line.c_str() + close + 1, " %c %d", &state, &stat.parent) == 2;
}

std::uint64_t residentBytes(int pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    // The second field of statm is the resident size in pages; when the file is gone, both stay 0
    // and so does the result.
    file >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::vector<int> allPids()
{
    std::vector<int> pids;
    DIR *proc = opendir("/proc");
    if (!proc)
        return pids;
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made entirely of digits are pids, so "self" and the other entries are left
        // out.
        if (end != entry->d_name && *end == '\0')
            pids.push_back(static_cast<int>(pid));
    }
    closedir(proc);
    return pids;
}

} // namespace

std::map<int, ProcessInfo> DescendantProcesses()
{
    std::map<int, std::vector<int>> children;
    std::map<int, std::string> names;
    for (const int pid : allPids()) {
        StatLine stat;
        if (!readStat(pid, stat))
            continue;
        names[pid] = stat.name;
        children[stat.parent].push_back(pid);
    }
    std::map<int, ProcessInfo> found;
    // Depth first from this process. As each pid is listed under one parent, each descendant is
    // found once, and a process that ended between the reads simply drops out.
    std::vector<int> pending{getpid()};
    while (!pending.empty()) {
        const int pid = pending.back();
        pending.pop_back();
        for (const int child : children[pid]) {
            found[child] = {names[child], residentBytes(child)};
            pending.push_back(child);
        }
    }
    return found;
}

HelperProcesses EngineHelperProcesses()
{
    HelperProcesses helpers;
    for (const auto &[pid, process] : DescendantProcesses()) {
        if (process.name != "Vadida.exe")
            continue;
        ++helpers.count;
        helpers.residentMiB += static_cast<double>(process.residentBytes) / (1024.0 * 1024.0);
    }
    return helpers;
}
