/*
 * Turns a service name and run directory into the Unix socket address <runDir>/<serviceName>. It
 * fails on names that are not one path component, on NUL bytes and on paths too long for sun_path.
 */
#include "yxSvcInternal.h"

#include <sys/socket.h>

#include <cstring>

namespace yx {
namespace plat {

bool yxfSvcSocketAddress(const std::string& serviceName, const std::string& runDir, sockaddr_un& addr,
                         std::string& path)
{
    if (serviceName.empty() || serviceName == "." || serviceName == ".." ||
        serviceName.find_first_of(std::string("/\0", 2)) != std::string::npos || runDir.empty() ||
        runDir.find('\0') != std::string::npos) {
        return false;
    }
    std::string full = runDir;
    if (full.back() != '/') {
        full += '/';
    }
    full += serviceName;
    sockaddr_un a{};
    // The >= leaves room for the terminating NUL copied below.
    if (full.size() >= sizeof(a.sun_path)) {
        return false;
    }
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, full.c_str(), full.size() + 1);
    addr = a;
    path = std::move(full);
    return true;
}

} // namespace plat
} // namespace yx
