#pragma once

// The processes this one started, directly or through its children, as the
// system lists them: for counting the browser engine's helper processes and
// the memory they hold.

#include <cstdint>
#include <map>
#include <string>

struct ProcessInfo
{
    std::string name;
    std::uint64_t residentBytes = 0;
};

// Every process below this one: pid → its name and resident memory.
std::map<int, ProcessInfo> DescendantProcesses();

// The engine's helper processes below this one (Vadida.exe) and the memory
// they hold.
struct HelperProcesses
{
    int count = 0;
    double residentMiB = 0;
};
HelperProcesses EngineHelperProcesses();
