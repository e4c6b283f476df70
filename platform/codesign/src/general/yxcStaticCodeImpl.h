// The state behind yxcStaticCode: one snapshot of a signed file and its decoded block.
#pragma once

#include "../posix/yxFileSnapshot.h"
#include "plat/yxcCodeSign.h"
#include "yxCodeDirectory.h"
#include "yxRequirement.h"

#include <openssl/types.h>

#include <memory>
#include <string>

namespace yx {
namespace plat {

class yxcStaticCodeImpl {
public:
    // keepCopy: keep the bytes read in a sealed memory file (VerifiedFd).
    static yxeSignStatus Create(int fd, bool keepCopy, std::unique_ptr<yxcStaticCodeImpl>& out);

    // anchor: the build's when null.
    yxeSignStatus CheckValidity(const std::string& requirement, X509* anchor) const;
    yxeSignStatus CopySigningInformation(yxSigningInformation& info) const;
    void CopyClaimedInformation(yxSigningInformation& info) const;
    int VerifiedFd() const { return m_snapshot.Fd(); }

private:
    // Signature, chain and hash; on Ok, what the signature establishes.
    yxeSignStatus Verify(yxsSigningFacts& facts, X509* anchor) const;

    yxcFileSnapshot m_snapshot;
    yxsCodeDirectory m_directory;
};

} // namespace plat
} // namespace yx
