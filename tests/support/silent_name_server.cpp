/*
 * The constructor binds a UDP socket on port 53 of the given address and never reads from it;
 * listening() tells whether the bind worked.
 */
#include "silent_name_server.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

SilentNameServer::SilentNameServer(std::string address) : m_address(std::move(address))
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(53);
    // Only a well-formed IPv4 address whose first byte is 127 is bound; any other leaves the
    // server not listening.
    if (inet_pton(AF_INET, m_address.c_str(), &where.sin_addr) != 1 ||
        (ntohl(where.sin_addr.s_addr) >> 24) != 127)
        return;
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A failed bind, such as one without the right to port 53, closes the socket again so that
    // listening() is false.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

SilentNameServer::~SilentNameServer()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool NameServersAreLoopbackOnly()
{
    std::ifstream in("/etc/resolv.conf");
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string server;
        if (!(words >> keyword >> server) || keyword != "nameserver")
            continue;
        any = true;
        // Any name server outside 127.x.x.x gives false, and so does a file with no nameserver
        // line at all.
        if (server.rfind("127.", 0) != 0)
            return false;
    }
    return any;
}
