#include "plat/yxcCodeSign.h"

#include "general/yxcStaticCodeImpl.h"

#include <fcntl.h>
#include <unistd.h>

namespace yx {
namespace plat {

yxcStaticCode::yxcStaticCode(std::unique_ptr<yxcStaticCodeImpl> impl) : m_pImpl(std::move(impl)) {}

yxcStaticCode::~yxcStaticCode() = default;

yxeSignStatus yxcStaticCode::CreateWithPath(const std::string& path, std::unique_ptr<yxcStaticCode>& out)
{
    if (path.empty())
        return yxeSignStatus::NoFile;
    // O_NONBLOCK: a FIFO planted at the path must not hang the caller; it fails as not regular.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return yxeSignStatus::NoFile;
    const yxeSignStatus status = CreateWithFd(fd, out);
    close(fd);
    return status;
}

yxeSignStatus yxcStaticCode::CreateWithFd(int fd, std::unique_ptr<yxcStaticCode>& out)
{
    std::unique_ptr<yxcStaticCodeImpl> impl;
    const yxeSignStatus status = yxcStaticCodeImpl::Create(fd, true, impl);
    if (status == yxeSignStatus::Ok)
        out.reset(new yxcStaticCode(std::move(impl)));
    return status;
}

yxeSignStatus yxcStaticCode::CheckValidity(const std::string& requirement) const
{
    return m_pImpl->CheckValidity(requirement);
}

yxeSignStatus yxcStaticCode::CopySigningInformation(yxSigningInformation& info) const
{
    return m_pImpl->CopySigningInformation(info);
}

int yxcStaticCode::VerifiedFd() const
{
    return m_pImpl->VerifiedFd();
}

const char* yxfSignStatusName(yxeSignStatus status)
{
    switch (status) {
    case yxeSignStatus::Ok: return "Ok";
    case yxeSignStatus::NoFile: return "NoFile";
    case yxeSignStatus::NoSignature: return "NoSignature";
    case yxeSignStatus::Malformed: return "Malformed";
    case yxeSignStatus::BadSignature: return "BadSignature";
    case yxeSignStatus::UntrustedChain: return "UntrustedChain";
    case yxeSignStatus::HashMismatch: return "HashMismatch";
    case yxeSignStatus::BadRequirement: return "BadRequirement";
    case yxeSignStatus::RequirementFailed: return "RequirementFailed";
    case yxeSignStatus::ProcessGone: return "ProcessGone";
    case yxeSignStatus::OlderLayout: return "OlderLayout";
    }
    return "Unknown";
}

} // namespace plat
} // namespace yx
