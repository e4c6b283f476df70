#include "plat/yxcCodeSigner.h"

#include "plat/yxFdIo.h"
#include "plat/yxcCodeSign.h"
#include "yxCmsBlock.h"
#include "yxCodeDirectory.h"
#include "yxRequirement.h"
#include "yxSignedLayout.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace yx {
namespace plat {

namespace {

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};
struct CertsFree {
    void operator()(STACK_OF(X509)* p) const { sk_X509_pop_free(p, X509_free); }
};

struct Identity {
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::unique_ptr<X509, CertFree> leaf;
    std::unique_ptr<STACK_OF(X509), CertsFree> rest;
};

bool LoadIdentity(const std::string& keyPem, const std::string& chainPem, Identity& id)
{
    std::unique_ptr<BIO, BioFree> keyBio(BIO_new_file(keyPem.c_str(), "r"));
    std::unique_ptr<BIO, BioFree> chainBio(BIO_new_file(chainPem.c_str(), "r"));
    if (!keyBio || !chainBio) {
        return false;
    }
    id.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    id.leaf.reset(PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr));
    id.rest.reset(sk_X509_new_null());
    if (!id.key || !id.leaf || !id.rest || X509_check_private_key(id.leaf.get(), id.key.get()) != 1) {
        return false;
    }
    while (X509* cert = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr)) {
        if (!sk_X509_push(id.rest.get(), cert)) {
            X509_free(cert);
            return false;
        }
    }
    return true;
}

// The leaf's single organisational unit, if it is a plain word that needs no quoting.
bool TeamOf(X509* leaf, std::string& team)
{
    X509_NAME* subject = X509_get_subject_name(leaf);
    const int pos = X509_NAME_get_index_by_NID(subject, NID_organizationalUnitName, -1);
    if (pos < 0 || X509_NAME_get_index_by_NID(subject, NID_organizationalUnitName, pos) >= 0) {
        return false;
    }
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, pos));
    const unsigned char* bytes = ASN1_STRING_get0_data(data);
    const int len = ASN1_STRING_length(data);
    if (!bytes || len <= 0) {
        return false;
    }
    team.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(len));
    for (char c : team) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, mode_t& mode)
{
    const yxcFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsOpen()) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= yxSIGNED_FILE_MAX;
    if (ok) {
        mode = st.st_mode & 07777;
        bytes.resize(static_cast<size_t>(st.st_size));
        ok = yxfReadExactly(fd.Get(), bytes.data(), bytes.size());
    }
    return ok;
}

// Length of the original bytes when the file already carries a block that decodes.
bool SignedPrefix(const std::vector<uint8_t>& bytes, size_t& original)
{
    if (bytes.size() < yxSIGN_TRAILER_SIZE) {
        return false;
    }
    uint8_t trailer[yxSIGN_TRAILER_SIZE];
    std::memcpy(trailer, bytes.data() + bytes.size() - yxSIGN_TRAILER_SIZE, yxSIGN_TRAILER_SIZE);
    yxsSignedLayout layout;
    if (!yxfParseTrailer(trailer, bytes.size(), layout)) {
        return false;
    }
    const auto block = bytes.begin() + static_cast<std::ptrdiff_t>(layout.originalLength);
    std::vector<uint8_t> der(block, block + layout.blockLength);
    std::vector<uint8_t> content;
    if (!yxfCmsContent(der, content)) {
        return false;
    }
    original = static_cast<size_t>(layout.originalLength);
    return true;
}

// Writes beside the target and renames over it, so a reader never sees a half-signed file.
// block and trailer may be null (a file without its signature).
bool ReplaceFile(const std::string& path, mode_t mode, const uint8_t* original, size_t originalLength,
                 const std::vector<uint8_t>* block, const uint8_t* trailer)
{
    std::string temp = path + ".sign-XXXXXX";
    yxcFd fd(mkostemp(&temp[0], O_CLOEXEC));
    if (!fd.IsOpen()) {
        return false;
    }
    bool ok = yxfWriteAll(fd.Get(), original, originalLength) &&
              (!block || yxfWriteAll(fd.Get(), block->data(), block->size())) &&
              (!trailer || yxfWriteAll(fd.Get(), trailer, yxSIGN_TRAILER_SIZE)) &&
              fchmod(fd.Get(), mode) == 0 && fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
    }
    return ok;
}

} // namespace

std::string yxfDefaultRequirement(const std::string& identifier, const std::string& team)
{
    return "designated => identifier \"" + identifier +
           "\" and anchor apple generic and (certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
           " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
           " and certificate leaf[subject.OU] = " +
           team + ")";
}

yxeSignerStatus yxfSignFile(const yxsSignRequest& request)
{
    Identity id;
    if (!LoadIdentity(request.keyPem, request.chainPem, id)) {
        return yxeSignerStatus::BadIdentity;
    }
    if (!yxfIsValidIdentifier(request.identifier)) {
        return yxeSignerStatus::BadIdentifier;
    }

    yxsCodeDirectory cd;
    cd.identifier = request.identifier;
    cd.requirements = request.requirement;
    if (cd.requirements.empty()) {
        std::string team;
        if (!TeamOf(id.leaf.get(), team)) {
            return yxeSignerStatus::BadRequirement;
        }
        cd.requirements = yxfDefaultRequirement(request.identifier, team);
    }
    yxcRequirement parsed;
    if (!yxfIsValidRequirementText(cd.requirements) || !parsed.Parse(cd.requirements)) {
        return yxeSignerStatus::BadRequirement;
    }

    std::vector<uint8_t> bytes;
    mode_t mode = 0;
    if (!ReadAll(request.file, bytes, mode)) {
        return yxeSignerStatus::BadFile;
    }
    size_t original = bytes.size();
    if (SignedPrefix(bytes, original) && !request.replace) {
        return yxeSignerStatus::AlreadySigned;
    }

    cd.signedLength = original;
    unsigned int digestLength = 0;
    if (EVP_Digest(bytes.data(), original, cd.sha256, &digestLength, EVP_sha256(), nullptr) != 1 ||
        digestLength != yxSHA256_SIZE) {
        return yxeSignerStatus::Failed;
    }
    std::vector<uint8_t> content;
    std::vector<uint8_t> block;
    if (!yxfEncodeCodeDirectory(cd, content) ||
        !yxfCmsSign(id.key.get(), id.leaf.get(), id.rest.get(), content, block)) {
        return yxeSignerStatus::Failed;
    }
    if (original + block.size() + yxSIGN_TRAILER_SIZE > yxSIGNED_FILE_MAX) {
        return yxeSignerStatus::BadFile;
    }
    uint8_t trailer[yxSIGN_TRAILER_SIZE];
    yxfMakeTrailer(static_cast<uint32_t>(block.size()), trailer);
    const std::string& target = request.output.empty() ? request.file : request.output;
    return ReplaceFile(target, mode, bytes.data(), original, &block, trailer) ? yxeSignerStatus::Ok
                                                                              : yxeSignerStatus::BadFile;
}

yxeSignerStatus yxfRemoveSignature(const std::string& file, const std::string& output)
{
    std::vector<uint8_t> bytes;
    mode_t mode = 0;
    if (!ReadAll(file, bytes, mode)) {
        return yxeSignerStatus::BadFile;
    }
    size_t original = 0;
    if (!SignedPrefix(bytes, original)) {
        return yxeSignerStatus::NotSigned;
    }
    return ReplaceFile(output.empty() ? file : output, mode, bytes.data(), original, nullptr, nullptr)
               ? yxeSignerStatus::Ok
               : yxeSignerStatus::BadFile;
}

const char* yxfSignerStatusName(yxeSignerStatus status)
{
    switch (status) {
    case yxeSignerStatus::Ok:
        return "Ok";
    case yxeSignerStatus::BadFile:
        return "BadFile";
    case yxeSignerStatus::AlreadySigned:
        return "AlreadySigned";
    case yxeSignerStatus::BadIdentity:
        return "BadIdentity";
    case yxeSignerStatus::BadIdentifier:
        return "BadIdentifier";
    case yxeSignerStatus::BadRequirement:
        return "BadRequirement";
    case yxeSignerStatus::Failed:
        return "Failed";
    case yxeSignerStatus::NotSigned:
        return "NotSigned";
    }
    return "Unknown";
}

const char* yxfSignerStatusMessage(yxeSignerStatus status)
{
    switch (status) {
    case yxeSignerStatus::Ok:
        return "done";
    case yxeSignerStatus::BadFile:
        return "the file cannot be read or written, is not a regular file, or is too large";
    case yxeSignerStatus::AlreadySigned:
        return "the file is already signed (--force replaces the signature)";
    case yxeSignerStatus::BadIdentity:
        return "the key or certificate chain cannot be loaded, or the key does not belong to the first "
               "certificate";
    case yxeSignerStatus::BadIdentifier:
        return "the identifier is empty, too long, or holds characters other than printable ASCII without "
               "'\"' and '\\'";
    case yxeSignerStatus::BadRequirement:
        return "the requirement text is not valid, or none can be made because the certificate names no "
               "single team";
    case yxeSignerStatus::Failed:
        return "signing failed";
    case yxeSignerStatus::NotSigned:
        return "not signed";
    }
    return "failed for an unknown reason";
}

} // namespace plat
} // namespace yx
