#pragma once

// A name server that never answers: a UDP socket on port 53 of a loopback
// address that takes every query and sends nothing back, so that a resolver
// pointed at it waits until its own limits have passed. Port 53 needs root.

#include <string>

class SilentNameServer
{
public:
    // Binds 127.0.0.1:53, or another loopback address.
    explicit SilentNameServer(std::string address = "127.0.0.1");
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer &) = delete;
    SilentNameServer &operator=(const SilentNameServer &) = delete;

    bool listening() const { return m_fd >= 0; }
    const std::string &address() const { return m_address; }

private:
    std::string m_address;
    int m_fd = -1;
};

// True when every name server /etc/resolv.conf names is a loopback address,
// so that no lookup leaves the machine.
bool NameServersAreLoopbackOnly();
