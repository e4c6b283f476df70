// Sets the process umask for one scope and puts the previous one back.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace yxtest {

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_old); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t m_old;
};

} // namespace yxtest
