/*
 * Signs a file by writing its original bytes, a CMS signature block and a trailer, and also splits
 * that work into separate steps: preparing a code directory, signing a prepared directory,
 * attaching a block made elsewhere, and removing a signature. Each path reads the target whole
 * (ReadAll), finds its original bytes by leaving out any block that decodes (SignedPrefix), hashes
 * them into a code directory (Prepare), and writes the result through a temporary file renamed
 * over the target (ReplaceFile). The identity is a key plus a PEM chain whose first certificate
 * must match that key. Every outcome maps to a yxeSignerStatus, which has a name and a user
 * message.
 */
#include "plat/yxcCodeSigner.h"

#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"
#include "plat/yxcCodeSign.h"
#include "yxCmsBlock.h"
#include "yxCodeDirectory.h"
#include "yxOpenSslFree.h"
#include "yxRequirement.h"
#include "yxSignedLayout.h"
#include "yxSigningKey.h"
#include "yxTeamClauses.h"

#include <openssl/bio.h>
#include <openssl/err.h>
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

// leaf is the first certificate in the chain file, rest holds the certificates after it in file
// order, and key is the loaded private key; their deleters free them.
struct Identity {
    yxcSigningKey key;
    std::unique_ptr<X509, CertFree> leaf;
    std::unique_ptr<STACK_OF(X509), CertsFree> rest;
};

// Reading stops at the first PEM item that does not parse as a certificate, so the leaf must come
// first in the file.
bool LoadChain(const std::string& chainPem, Identity& id)
{
    // A regular file only, opened so that a FIFO or a terminal at the path cannot hold us up.
    const int fd = yx::plat::yxfOpenRegularFile(chainPem);
    // With BIO_CLOSE the BIO owns fd and closes it when freed; only when the BIO cannot be made is
    // fd closed here.
    std::unique_ptr<BIO, BioFree> chainBio(fd >= 0 ? BIO_new_fd(fd, BIO_CLOSE) : nullptr);
    if (!chainBio) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    id.leaf.reset(PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr));
    id.rest.reset(sk_X509_new_null());
    if (!id.leaf || !id.rest) {
        return false;
    }
    while (X509* cert = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr)) {
        // A certificate the stack did not accept is still owned here, so it is freed before
        // failing.
        if (!sk_X509_push(id.rest.get(), cert)) {
            X509_free(cert);
            return false;
        }
    }
    ERR_clear_error(); // the end of the file reads as an error
    return true;
}

// The chain is loaded before the key, so a bad chain file reports BadIdentity even when the key
// has its own problem.
yxeSignerStatus LoadIdentity(const yxsSignerKey& key, Identity& id)
{
    if (!LoadChain(key.chainPem, id)) {
        return yxeSignerStatus::BadIdentity;
    }
    switch (id.key.Load(key.key, key.hasPassphrase ? &key.passphrase : nullptr)) {
    case yxeKeyLoad::Ok:
        break;
    case yxeKeyLoad::Unreadable:
        return yxeSignerStatus::BadIdentity;
    case yxeKeyLoad::Encrypted:
        return yxeSignerStatus::KeyEncrypted;
    case yxeKeyLoad::BadPassphrase:
        return yxeSignerStatus::BadPassphrase;
    case yxeKeyLoad::NoEngine:
        return yxeSignerStatus::NoPkcs11;
    case yxeKeyLoad::TokenFailed:
        return yxeSignerStatus::TokenFailed;
    }
    // This refuses a key that does not pair with the leaf. The queued OpenSSL error is cleared so
    // that a later error report cannot pick it up.
    if (X509_check_private_key(id.leaf.get(), id.key.Get()) != 1) {
        ERR_clear_error();
        return yxeSignerStatus::BadIdentity;
    }
    return yxeSignerStatus::Ok;
}

// The leaf's first organisational unit (the team; later ones name departments and the like), if
// it is a plain word that needs no quoting.
bool TeamOf(X509* leaf, std::string& team)
{
    X509_NAME* subject = X509_get_subject_name(leaf);
    const int pos = X509_NAME_get_index_by_NID(subject, NID_organizationalUnitName, -1);
    if (pos < 0) {
        return false;
    }
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, pos));
    const unsigned char* bytes = ASN1_STRING_get0_data(data);
    const int len = ASN1_STRING_length(data);
    if (!bytes || len <= 0) {
        return false;
    }
    team.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(len));
    // The cast to unsigned char keeps isalnum defined for bytes above 0x7f. "AB12" passes, while
    // "AB 12" fails on the space and the caller then cannot build a default requirement.
    for (char c : team) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, mode_t& mode)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, and fstat then refuses anything that is
    // not a regular file or is larger than yxSIGNED_FILE_MAX, before any memory is allocated.
    const yxcFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsOpen()) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= yxSIGNED_FILE_MAX;
    if (ok) {
        // Permission and special bits are kept so the rewritten file gets the same mode.
        mode = st.st_mode & 07777;
        bytes.resize(static_cast<size_t>(st.st_size));
        ok = yxfReadExactly(fd.Get(), bytes.data(), bytes.size());
    }
    return ok;
}

// Length of the original bytes when the file already carries a block that decodes.
bool SignedPrefix(const std::vector<uint8_t>& bytes, size_t& original)
{
    // A file shorter than a trailer cannot be signed, so it is treated as unsigned.
    if (bytes.size() < yxSIGN_TRAILER_SIZE) {
        return false;
    }
    uint8_t trailer[yxSIGN_TRAILER_SIZE];
    std::memcpy(trailer, bytes.data() + bytes.size() - yxSIGN_TRAILER_SIZE, yxSIGN_TRAILER_SIZE);
    yxsSignedLayout layout;
    if (!yxfParseTrailer(trailer, bytes.size(), layout)) {
        return false;
    }
    // The trailer gives the lengths of the original bytes and the block. The block must yield CMS
    // content, but its signature is not checked here. original is set only on success.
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
    // mkostemp replaces the XXXXXX suffix. The temporary file sits beside the target so that
    // rename stays within one file system.
    std::string temp = path + ".sign-XXXXXX";
    yxcFd fd(mkostemp(&temp[0], O_CLOEXEC));
    if (!fd.IsOpen()) {
        return false;
    }
    // fsync runs before the rename, so the new name never points at data that has not reached the
    // disk.
    bool ok = yxfWriteAll(fd.Get(), original, originalLength) &&
              (!block || yxfWriteAll(fd.Get(), block->data(), block->size())) &&
              (!trailer || yxfWriteAll(fd.Get(), trailer, yxSIGN_TRAILER_SIZE)) &&
              fchmod(fd.Get(), mode) == 0 && fsync(fd.Get()) == 0;
    // Close is called first, so the descriptor is closed even when a write failed, before the
    // rename or unlink.
    ok = fd.Close() && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // On any failure the temporary file is removed and the target is left untouched.
        unlink(temp.c_str());
    }
    return ok;
}

} // namespace

// The identifier goes between double quotes, which is why identifiers may not hold '"' or '\'.
// YX_TEAM_CLAUSES sits next to string literals, so it is joined at compile time. For identifier
// tool and team AB12, the text starts `designated => identifier "tool"` and ends `AB12)`.
std::string yxfDefaultRequirement(const std::string& identifier, const std::string& team)
{
    return "designated => identifier \"" + identifier + "\" and anchor apple generic and (" YX_TEAM_CLAUSES +
           team + ")";
}

namespace {

// The code directory of the original bytes, and those bytes.
struct Prepared {
    std::vector<uint8_t> bytes; // the whole file as read
    size_t original = 0;        // how many of them the directory covers
    mode_t mode = 0;
    std::vector<uint8_t> directory;
};

// The default requirement needs the leaf's team: from the chain file when no key is at hand.
yxeSignerStatus RequirementFor(const std::string& identifier, const std::string& given, X509* leaf,
                               std::string& requirement)
{
    // A given requirement is used as it is; only an empty one needs the leaf's team.
    requirement = given;
    if (requirement.empty()) {
        std::string team;
        if (!leaf || !TeamOf(leaf, team)) {
            return yxeSignerStatus::BadRequirement;
        }
        requirement = yxfDefaultRequirement(identifier, team);
    }
    // The text is parsed only to prove that it parses; the parsed result is thrown away.
    yxcRequirement parsed;
    if (!yxfIsValidRequirementText(requirement) || !parsed.Parse(requirement)) {
        return yxeSignerStatus::BadRequirement;
    }
    return yxeSignerStatus::Ok;
}

yxeSignerStatus Prepare(const std::string& file, const std::string& identifier,
                        const std::string& requirement, bool replace, Prepared& out)
{
    if (!yxfIsValidIdentifier(identifier)) {
        return yxeSignerStatus::BadIdentifier;
    }
    if (!ReadAll(file, out.bytes, out.mode)) {
        return yxeSignerStatus::BadFile;
    }
    // original starts as the whole file and SignedPrefix lowers it when a block decodes. A
    // 10000-byte file whose trailer gives 9000 original bytes is refused as AlreadySigned without
    // replace, and with replace its first 9000 bytes are hashed.
    out.original = out.bytes.size();
    if (SignedPrefix(out.bytes, out.original) && !replace) {
        return yxeSignerStatus::AlreadySigned;
    }
    yxsCodeDirectory cd;
    cd.identifier = identifier;
    cd.requirements = requirement;
    cd.signedLength = out.original;
    unsigned int digestLength = 0;
    // The digest covers only the first out.original bytes, and its length must be exactly 32.
    if (EVP_Digest(out.bytes.data(), out.original, cd.sha256, &digestLength, EVP_sha256(), nullptr) != 1 ||
        digestLength != yxSHA256_SIZE) {
        return yxeSignerStatus::Failed;
    }
    return yxfEncodeCodeDirectory(cd, out.directory) ? yxeSignerStatus::Ok : yxeSignerStatus::Failed;
}

// why (may be null) gets the authority's failure on BadTimestamp.
yxeSignerStatus SignDirectory(Identity& id, const std::vector<uint8_t>& directory,
                              const std::string& timestampUrl, std::vector<uint8_t>& block, std::string* why)
{
    // Only a timestamp failure says anything, which is how it is told from the others.
    std::string timestampFault;
    if (!yxfCmsSign(id.key.Get(), id.leaf.get(), id.rest.get(), directory, timestampUrl, block,
                    &timestampFault)) {
        // The queued OpenSSL errors from signing are cleared so they cannot be reported for a
        // later call.
        ERR_clear_error();
        if (!timestampFault.empty()) {
            if (why != nullptr) {
                *why = timestampFault;
            }
            return yxeSignerStatus::BadTimestamp;
        }
        return yxeSignerStatus::Failed;
    }
    return yxeSignerStatus::Ok;
}

yxeSignerStatus Append(const Prepared& prepared, const std::vector<uint8_t>& block, const std::string& target)
{
    // The finished file must stay within yxSIGNED_FILE_MAX so that ReadAll can read it back.
    if (prepared.original + block.size() + yxSIGN_TRAILER_SIZE > yxSIGNED_FILE_MAX) {
        return yxeSignerStatus::BadFile;
    }
    uint8_t trailer[yxSIGN_TRAILER_SIZE];
    yxfMakeTrailer(static_cast<uint32_t>(block.size()), trailer);
    // Only the original prefix is written before the new block, so a replaced signature's old
    // block and trailer are dropped.
    return ReplaceFile(target, prepared.mode, prepared.bytes.data(), prepared.original, &block, trailer)
               ? yxeSignerStatus::Ok
               : yxeSignerStatus::BadFile;
}

// A small input file read whole (a prepared directory or a block).
bool ReadSmall(const std::string& path, size_t limit, std::vector<uint8_t>& bytes)
{
    // The file mode is not needed here; empty files and files above limit are refused.
    mode_t mode = 0;
    return ReadAll(path, bytes, mode) && !bytes.empty() && bytes.size() <= limit;
}

bool WriteNew(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // A prepared directory or a block is written with mode 0644 and has no block or trailer of its
    // own.
    return ReplaceFile(path, 0644, bytes.data(), bytes.size(), nullptr, nullptr);
}

} // namespace

// The identity is loaded first because an empty requirement takes its team from the leaf
// certificate. An empty output writes over the input file.
yxeSignerStatus yxfSignFile(const yxsSignRequest& request, std::string* why)
{
    yxsSignerKey key;
    key.key = request.keyPem;
    key.chainPem = request.chainPem;
    key.hasPassphrase = request.hasPassphrase;
    key.passphrase = request.passphrase;
    Identity id;
    yxeSignerStatus status = LoadIdentity(key, id);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    if (!yxfIsValidIdentifier(request.identifier)) {
        return yxeSignerStatus::BadIdentifier;
    }
    std::string requirement;
    status = RequirementFor(request.identifier, request.requirement, id.leaf.get(), requirement);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    Prepared prepared;
    status = Prepare(request.file, request.identifier, requirement, request.replace, prepared);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    std::vector<uint8_t> block;
    status = SignDirectory(id, prepared.directory, request.timestampUrl, block, why);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    return Append(prepared, block, request.output.empty() ? request.file : request.output);
}

// The chain is read only when no requirement is given and a chain path is. With neither, leaf
// stays null and RequirementFor returns BadRequirement.
yxeSignerStatus yxfPrepareFile(const std::string& file, const std::string& identifier,
                               const std::string& requirement, const std::string& chainPem,
                               const std::string& output)
{
    Identity id;
    if (requirement.empty() && !chainPem.empty() && !LoadChain(chainPem, id)) {
        return yxeSignerStatus::BadIdentity;
    }
    if (!yxfIsValidIdentifier(identifier)) {
        return yxeSignerStatus::BadIdentifier;
    }
    std::string text;
    yxeSignerStatus status = RequirementFor(identifier, requirement, id.leaf.get(), text);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    Prepared prepared;
    // replace is true, so an already signed file yields the directory of its original prefix
    // instead of being refused.
    status = Prepare(file, identifier, text, true, prepared);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    return WriteNew(output, prepared.directory) ? yxeSignerStatus::Ok : yxeSignerStatus::BadFile;
}

yxeSignerStatus yxfSignPrepared(const std::string& directory, const yxsSignerKey& key,
                                const std::string& output, std::string* why)
{
    std::vector<uint8_t> cd;
    // The directory is decoded only to check it. The bytes as read are what gets signed, and
    // decoding accepts only an exact encoding, so those bytes are a well-formed directory.
    if (!ReadSmall(directory, yxSIGN_BLOCK_MAX, cd)) {
        return yxeSignerStatus::BadFile;
    }
    yxsCodeDirectory decoded;
    if (yxfDecodeCodeDirectory(cd.data(), cd.size(), decoded) != yxeCodeDirectoryDecode::Ok) {
        return yxeSignerStatus::BadDirectory;
    }
    Identity id;
    yxeSignerStatus status = LoadIdentity(key, id);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    std::vector<uint8_t> block;
    status = SignDirectory(id, cd, key.timestampUrl, block, why);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    return WriteNew(output, block) ? yxeSignerStatus::Ok : yxeSignerStatus::BadFile;
}

yxeSignerStatus yxfAttachSignature(const std::string& file, const std::string& blockPath,
                                   const std::string& output, bool replace)
{
    std::vector<uint8_t> block;
    if (!ReadSmall(blockPath, yxSIGN_BLOCK_MAX, block)) {
        return yxeSignerStatus::BadFile;
    }
    std::vector<uint8_t> content;
    yxsCodeDirectory cd;
    // The block must yield content, its signature must hold over that content (the chain is not
    // checked), and that content must decode as a current directory.
    if (!yxfCmsContent(block, content) || !yxfCmsSignatureHolds(block) ||
        yxfDecodeCodeDirectory(content.data(), content.size(), cd) != yxeCodeDirectoryDecode::Ok) {
        return yxeSignerStatus::BadBlock;
    }
    Prepared prepared;
    // The file's directory is rebuilt from the block's own identifier and requirements. replace
    // decides whether a file that already carries a block is refused or has its original prefix
    // used.
    yxeSignerStatus status = Prepare(file, cd.identifier, cd.requirements, replace, prepared);
    if (status != yxeSignerStatus::Ok) {
        return status;
    }
    // Encoding is exact, so any difference in the hash, the signed length, the identifier or the
    // requirements makes the bytes differ.
    if (prepared.directory != content) {
        return yxeSignerStatus::BlockMismatch;
    }
    return Append(prepared, block, output.empty() ? file : output);
}

yxeSignerStatus yxfRemoveSignature(const std::string& file, const std::string& output)
{
    std::vector<uint8_t> bytes;
    mode_t mode = 0;
    if (!ReadAll(file, bytes, mode)) {
        return yxeSignerStatus::BadFile;
    }
    size_t original = 0;
    // Only a trailing block that yields CMS content counts as a signature; other files are
    // reported as NotSigned and left unchanged.
    if (!SignedPrefix(bytes, original)) {
        return yxeSignerStatus::NotSigned;
    }
    // Only the original prefix is written, with the file's old mode, to output or in place.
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
    case yxeSignerStatus::KeyEncrypted:
        return "KeyEncrypted";
    case yxeSignerStatus::BadPassphrase:
        return "BadPassphrase";
    case yxeSignerStatus::NoPkcs11:
        return "NoPkcs11";
    case yxeSignerStatus::TokenFailed:
        return "TokenFailed";
    case yxeSignerStatus::BadTimestamp:
        return "BadTimestamp";
    case yxeSignerStatus::BadDirectory:
        return "BadDirectory";
    case yxeSignerStatus::BadBlock:
        return "BadBlock";
    case yxeSignerStatus::BlockMismatch:
        return "BlockMismatch";
    }
    // Reached only for a value outside the enumerators listed above.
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
    case yxeSignerStatus::KeyEncrypted:
        return "the key is encrypted: give its pass phrase with --passin";
    case yxeSignerStatus::BadPassphrase:
        return "the pass phrase does not decrypt the key";
    case yxeSignerStatus::NoPkcs11:
        return "OpenSSL's pkcs11 engine is not installed (Debian package libengine-pkcs11-openssl)";
    case yxeSignerStatus::TokenFailed:
        return "the key in the token cannot be used: check the PKCS#11 module, the URI and the PIN";
    case yxeSignerStatus::BadTimestamp:
        return "the time-stamping authority gave no valid timestamp";
    case yxeSignerStatus::BadDirectory:
        return "not a prepared code directory";
    case yxeSignerStatus::BadBlock:
        return "not a signature block, or its signature does not hold";
    case yxeSignerStatus::BlockMismatch:
        return "the signature block was made for other contents than this file's";
    }
    // Reached only for a value outside the enumerators listed above.
    return "failed for an unknown reason";
}

} // namespace plat
} // namespace yx
