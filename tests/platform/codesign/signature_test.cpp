// Static code: valid signatures, every way a signed file can be broken, and the snapshot
// that VerifiedFd hands out.
#include "codesign_fixture.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

using namespace yx::plat;
using cstest::SigningTest;

namespace {

// Every signed file ends in a fixed 32-byte trailer. Its first four bytes hold the block length
// big-endian, the byte at offset 4 is the layout version, and the magic sits near the end, as the
// mutations below use.
constexpr size_t kTrailer = 32;

// Reads the big-endian length at the trailer's start, e.g. bytes 00 00 05 DC give 1500. It needs a
// file of at least kTrailer bytes.
uint32_t BlockLength(const std::vector<uint8_t>& file)
{
    const uint8_t* t = file.data() + file.size() - kTrailer;
    return (uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | t[3];
}

// Inverse of BlockLength: it writes the length big-endian into the first four trailer bytes and
// leaves the rest of the file as it is.
void SetBlockLength(std::vector<uint8_t>& file, uint32_t length)
{
    uint8_t* t = file.data() + file.size() - kTrailer;
    t[0] = uint8_t(length >> 24);
    t[1] = uint8_t(length >> 16);
    t[2] = uint8_t(length >> 8);
    t[3] = uint8_t(length);
}

// The layout is original bytes, then block, then trailer, so e.g. a 10000-byte file with length
// 1500 has its block at 10000 - 32 - 1500 = 8468, which is also the length of the original bytes.
size_t BlockStart(const std::vector<uint8_t>& file)
{
    return file.size() - kTrailer - BlockLength(file);
}

// The code directory sits inside the block as the signed content.
size_t CodeDirectoryAt(const std::vector<uint8_t>& file)
{
    static const char kMagic[] = "YXCD";
    // Searching from the block start keeps magic-like bytes in the original part from matching. A
    // file without the magic gives file.size().
    const auto it = std::search(file.begin() + static_cast<std::ptrdiff_t>(BlockStart(file)), file.end(),
                                kMagic, kMagic + 4);
    return static_cast<size_t>(it - file.begin());
}

// Uses pread from offset 0, so the whole content is read whatever the descriptor's offset is, and
// that offset is left unchanged.
std::vector<uint8_t> ReadFd(int fd)
{
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof(buf), at);
        // Zero is end of file; a negative result also stops, leaving a short vector that the
        // caller's comparison then rejects.
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
        at += n;
    }
    return bytes;
}

} // namespace

class SignatureTest : public SigningTest {};

TEST_F(SignatureTest, ValidSignatureMeetsTheVendorRequirementAndReportsItsInformation)
{
    const std::string path = SignedSample("good");
    EXPECT_EQ(cstest::Check(path, cstest::VendorRequirement()), yxeSignStatus::Ok);

    std::unique_ptr<yxcStaticCode> code;
    ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok);
    yxSigningInformation info;
    ASSERT_EQ(code->CopySigningInformation(info), yxeSignStatus::Ok);
    // The signing information carries the identifier and team it was signed with, and the
    // designated requirement equals the default one built from them.
    EXPECT_EQ(info[yxSIGN_INFO_IDENTIFIER], cstest::kIdentifier);
    EXPECT_EQ(info[yxSIGN_INFO_TEAMID], cstest::kTeam);
    const std::string& req = info[yxSIGN_INFO_REQUIREMENTS];
    EXPECT_EQ(req, yxfDefaultRequirement(cstest::kIdentifier, cstest::kTeam));
    // The manager reads the team as the ten characters before the last one.
    ASSERT_GE(req.size(), 11u);
    // E.g. a requirement ending in "...TEAM123456)" yields "TEAM123456" from its last 11
    // characters minus the ')'.
    EXPECT_EQ(req.substr(req.size() - 11, 10), cstest::kTeam);
    EXPECT_EQ(req.back(), ')');
    // The designated requirement holds for the file that carries it.
    EXPECT_EQ(code->CheckValidity(req), yxeSignStatus::Ok);
}

TEST_F(SignatureTest, VerifiedFdIsASealedCopyOfExactlyTheBytesRead)
{
    const std::string path = SignedSample("good");
    const std::vector<uint8_t> signedBytes = yxtest::ReadBytes(path);
    std::unique_ptr<yxcStaticCode> code;
    ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok);

    // Swapping the file afterwards changes neither the check nor the copy.
    std::vector<uint8_t> other = signedBytes;
    // Changes one byte of the original part and writes it over the path after the static code was
    // created.
    other[10] ^= 0xff;
    yxtest::WriteBytes(path, other);
    // Still Ok, so the check works on the bytes captured at creation, not on the path as it now
    // reads.
    EXPECT_EQ(code->CheckValidity(cstest::VendorRequirement()), yxeSignStatus::Ok);

    const int fd = code->VerifiedFd();
    ASSERT_GE(fd, 0);
    // The descriptor holds the bytes read before the overwrite, byte for byte.
    EXPECT_EQ(ReadFd(fd), signedBytes);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    const int seals = fcntl(fd, F_GET_SEALS);
    ASSERT_GE(seals, 0);
    // All four seals must be set; F_SEAL_SEAL keeps anyone from removing the others later.
    for (int seal : {F_SEAL_WRITE, F_SEAL_SHRINK, F_SEAL_GROW, F_SEAL_SEAL}) {
        EXPECT_TRUE(seals & seal) << seal;
    }
    // Even root cannot write, truncate or map it writable.
    const uint8_t byte = 0;
    // Seals bind every writer regardless of privilege, so these three attempts must fail.
    EXPECT_EQ(pwrite(fd, &byte, 1, 0), -1);
    EXPECT_EQ(ftruncate(fd, 1), -1);
    EXPECT_EQ(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
    // The loader maps it readable and executable, as it would map a library file.
    void* text = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
    ASSERT_NE(text, MAP_FAILED) << std::strerror(errno);
    EXPECT_EQ(std::memcmp(text, signedBytes.data(), 64), 0);
    EXPECT_EQ(munmap(text, 4096), 0);
}

TEST_F(SignatureTest, CreateWithFdReadsFromTheStartAndLeavesTheDescriptorOpen)
{
    const std::string path = SignedSample("good");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The offset is moved to 100 so that reading from the current position would miss the start of
    // the file.
    ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
    std::unique_ptr<yxcStaticCode> code;
    EXPECT_EQ(yxcStaticCode::CreateWithFd(fd, code), yxeSignStatus::Ok);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->CheckValidity(cstest::VendorRequirement()), yxeSignStatus::Ok);
    // The offset is unchanged, so the object read with positioned reads and did not seek the
    // caller's descriptor.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 100);
    // close succeeding shows the descriptor was still open, so CreateWithFd did not take ownership
    // of it.
    EXPECT_EQ(close(fd), 0);

    std::unique_ptr<yxcStaticCode> none;
    // An invalid descriptor gives NoFile and leaves the out-pointer null.
    EXPECT_EQ(yxcStaticCode::CreateWithFd(-1, none), yxeSignStatus::NoFile);
    EXPECT_FALSE(none);
}

TEST_F(SignatureTest, WhatIsNotASignedRegularFileFailsAtCreation)
{
    const std::string fifo = PathOf("fifo");
    // Opening a fifo for reading blocks until a writer appears, so this case checks that creation
    // refuses it without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        yxeSignStatus expected;
    } cases[] = {
        {"empty path", "", yxeSignStatus::NoFile},
        {"missing", PathOf("missing"), yxeSignStatus::NoFile},
        {"directory", m_dir.Path(), yxeSignStatus::NoFile},
        {"fifo (must not block)", fifo, yxeSignStatus::NoFile},
    };
    for (const Case& c : cases) {
        std::unique_ptr<yxcStaticCode> code;
        EXPECT_EQ(yxcStaticCode::CreateWithPath(c.path, code), c.expected) << c.name;
        EXPECT_FALSE(code) << c.name;
    }
}

// One good file, broken one way at a time; each must fail with its own status and leave
// neither a static code nor signing information behind.
TEST_F(SignatureTest, EveryBrokenFileFailsClosed)
{
    const std::vector<uint8_t> good = yxtest::ReadBytes(SignedSample("good"));
    // Length of the unsigned original part, used to cut the block off or to garble it.
    const size_t original = BlockStart(good);
    using Mutate = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* name;
        Mutate mutate;
        yxeSignStatus expected;
    } cases[] = {
        {"unsigned", [&](std::vector<uint8_t>& f) { f.resize(original); }, yxeSignStatus::NoSignature},
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, yxeSignStatus::NoSignature},
        {"shorter than the trailer",
         [](std::vector<uint8_t>& f) { f.erase(f.begin(), f.end() - (kTrailer - 1)); },
         yxeSignStatus::NoSignature},
        {"only a trailer", [](std::vector<uint8_t>& f) { f.erase(f.begin(), f.end() - kTrailer); },
         yxeSignStatus::NoSignature},
        {"length points before the file",
         [](std::vector<uint8_t>& f) { SetBlockLength(f, uint32_t(f.size())); }, yxeSignStatus::NoSignature},
        {"length far outside the file", [](std::vector<uint8_t>& f) { SetBlockLength(f, 0xffffffffu); },
         yxeSignStatus::NoSignature},
        {"length zero", [](std::vector<uint8_t>& f) { SetBlockLength(f, 0); }, yxeSignStatus::NoSignature},
        {"magic altered", [](std::vector<uint8_t>& f) { f[f.size() - 2] ^= 1; }, yxeSignStatus::NoSignature},
        {"layout version", [](std::vector<uint8_t>& f) { f[f.size() - kTrailer + 4] = 2; },
         yxeSignStatus::NoSignature},
        {"garbled DER",
         [&](std::vector<uint8_t>& f) {
             // Only the block is garbled; the trailer and its length stay valid, so the failure
             // comes from DER parsing.
             std::fill(f.begin() + long(original), f.end() - long(kTrailer), 0xa5);
         },
         yxeSignStatus::Malformed},
        {"DER one byte short",
         [&](std::vector<uint8_t>& f) {
             // Drops the last DER byte and shrinks the length to match, so the block stays aligned
             // but its encoding is truncated.
             f.erase(f.end() - long(kTrailer) - 1);
             SetBlockLength(f, BlockLength(f) - 1);
         },
         yxeSignStatus::Malformed},
        {"length one byte long (DER then starts inside the original)",
         [](std::vector<uint8_t>& f) { SetBlockLength(f, BlockLength(f) + 1); }, yxeSignStatus::Malformed},
        {"bit flipped in the original bytes", [](std::vector<uint8_t>& f) { f[100] ^= 0x08; },
         yxeSignStatus::HashMismatch},
        {"bit flipped in the first original byte", [](std::vector<uint8_t>& f) { f[0] ^= 0x01; },
         yxeSignStatus::HashMismatch},
        {"bit flipped in the code directory's identifier",
         [](std::vector<uint8_t>& f) { f[CodeDirectoryAt(f) + 20] ^= 0x01; }, yxeSignStatus::BadSignature},
        {"bit flipped in the code directory's signed length",
         [](std::vector<uint8_t>& f) { f[CodeDirectoryAt(f) + 15] ^= 0x01; }, yxeSignStatus::BadSignature},
        {"bit flipped in the code directory's hash",
         [&](std::vector<uint8_t>& f) {
             f[CodeDirectoryAt(f) + 18 + cstest::kIdentifier.size() + 3] ^= 0x40;
         },
         yxeSignStatus::BadSignature},
        {"code directory version", [](std::vector<uint8_t>& f) { f[CodeDirectoryAt(f) + 4] = 9; },
         yxeSignStatus::Malformed},
        {"code directory marked as the older layout",
         [](std::vector<uint8_t>& f) { f[CodeDirectoryAt(f) + 4] = 1; }, yxeSignStatus::OlderLayout},
        {"bit flipped in the signature", [](std::vector<uint8_t>& f) { f[f.size() - kTrailer - 3] ^= 0x10; },
         yxeSignStatus::BadSignature},
    };
    // A broken file may be refused at creation or only when checked; either way it must be the
    // same status.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.mutate(bytes);
        const std::string path = PathOf("broken");
        yxtest::WriteBytes(path, bytes);
        std::unique_ptr<yxcStaticCode> code;
        const yxeSignStatus created = yxcStaticCode::CreateWithPath(path, code);
        if (created != yxeSignStatus::Ok) {
            // A failed creation must leave no object behind.
            EXPECT_EQ(created, c.expected) << c.name;
            EXPECT_FALSE(code) << c.name;
            continue;
        }
        EXPECT_EQ(code->CheckValidity(cstest::VendorRequirement()), c.expected) << c.name;
        // Pre-filled with a marker entry: a failing CopySigningInformation must leave the map
        // exactly as it was.
        yxSigningInformation info{{"left", "alone"}};
        EXPECT_EQ(code->CopySigningInformation(info), c.expected) << c.name;
        EXPECT_EQ(info, (yxSigningInformation{{"left", "alone"}})) << c.name;
    }
}

TEST_F(SignatureTest, IdentitiesOutsideTheVendorTeamFail)
{
    struct Case {
        const char* identity;
        yxeSignStatus againstVendor; // the vendor-team requirement
        yxeSignStatus againstOwn;    // the file's own designated requirement
    } cases[] = {
        {"vendor", yxeSignStatus::Ok, yxeSignStatus::Ok},
        {"otherteam", yxeSignStatus::RequirementFailed, yxeSignStatus::Ok},
        {"nomarker", yxeSignStatus::RequirementFailed, yxeSignStatus::RequirementFailed},
        {"rogue", yxeSignStatus::UntrustedChain, yxeSignStatus::UntrustedChain},
    };
    for (const Case& c : cases) {
        const std::string path = SignedSample(c.identity, c.identity);
        std::unique_ptr<yxcStaticCode> code;
        ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok) << c.identity;
        EXPECT_EQ(code->CheckValidity(cstest::VendorRequirement()), c.againstVendor) << c.identity;
        yxSigningInformation info;
        const yxeSignStatus infoStatus = code->CopySigningInformation(info);
        // An untrusted chain also withholds the signing information, so its own requirement cannot
        // be read and tried.
        if (c.againstVendor == yxeSignStatus::UntrustedChain) {
            EXPECT_EQ(infoStatus, yxeSignStatus::UntrustedChain) << c.identity;
            continue;
        }
        ASSERT_EQ(infoStatus, yxeSignStatus::Ok) << c.identity;
        // "otherteam" meets the requirement it carries, while "nomarker" fails even its own.
        EXPECT_EQ(code->CheckValidity(info[yxSIGN_INFO_REQUIREMENTS]), c.againstOwn) << c.identity;
        // Only "otherteam" has a team other than the vendor's; "nomarker" shares the vendor team
        // but still fails the vendor requirement.
        const bool vendorTeam = std::string(c.identity) != "otherteam";
        EXPECT_EQ(info[yxSIGN_INFO_TEAMID] == cstest::kTeam, vendorTeam) << c.identity;
    }
}

TEST_F(SignatureTest, SignerRefusesBadInputAndKeepsTheFileMode)
{
    const std::string path = SignedSample("good");
    // Signing an already signed file without replace is refused.
    EXPECT_EQ(cstest::Sign(path), yxeSignerStatus::AlreadySigned);

    yxsSignRequest replace;
    replace.file = path;
    replace.keyPem = std::string(YX_TEST_PKI_DIR) + "/otherteam.key";
    replace.chainPem = std::string(YX_TEST_PKI_DIR) + "/otherteam.chain.pem";
    replace.identifier = "com.example.other";
    replace.replace = true;
    // An unusual mode set before re-signing, to check the signer keeps it.
    ASSERT_EQ(chmod(path.c_str(), 0751), 0);
    const size_t before = yxtest::ReadBytes(path).size();
    ASSERT_EQ(yxfSignFile(replace), yxeSignerStatus::Ok);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // Replacing strips the old block instead of signing it along.
    const std::vector<uint8_t> after = yxtest::ReadBytes(path);
    // Signing over the old block would grow the file by roughly a whole block; 64 bytes allows
    // only for the new block being a little longer.
    EXPECT_LE(after.size(), before + 64);
    std::unique_ptr<yxcStaticCode> code;
    ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok);
    yxSigningInformation info;
    ASSERT_EQ(code->CopySigningInformation(info), yxeSignStatus::Ok);
    EXPECT_EQ(info[yxSIGN_INFO_IDENTIFIER], "com.example.other");
    EXPECT_EQ(code->CheckValidity("identifier \"com.example.other\" and anchor apple generic"),
              yxeSignStatus::Ok);

    // Each failing request below targets this three-byte file, which must stay untouched.
    const std::string plain = PathOf("plain");
    yxtest::WriteBytes(plain, {1, 2, 3});
    struct Case {
        const char* name;
        std::string file, key, chain, identifier, requirement;
        yxeSignerStatus expected;
    } cases[] = {
        {"missing file", PathOf("missing"), "vendor", "vendor", "a.b", "", yxeSignerStatus::BadFile},
        {"directory", m_dir.Path(), "vendor", "vendor", "a.b", "", yxeSignerStatus::BadFile},
        {"key of another leaf", plain, "otherteam", "vendor", "a.b", "", yxeSignerStatus::BadIdentity},
        {"missing key", plain, "nosuch", "vendor", "a.b", "", yxeSignerStatus::BadIdentity},
        {"empty identifier", plain, "vendor", "vendor", "", "", yxeSignerStatus::BadIdentifier},
        {"quote in identifier", plain, "vendor", "vendor", "a\"b", "", yxeSignerStatus::BadIdentifier},
        {"control character in identifier", plain, "vendor", "vendor", "a\nb", "",
         yxeSignerStatus::BadIdentifier},
        {"identifier too long", plain, "vendor", "vendor", std::string(256, 'a'), "",
         yxeSignerStatus::BadIdentifier},
        {"requirement that does not parse", plain, "vendor", "vendor", "a.b", "identifier a.b",
         yxeSignerStatus::BadRequirement},
    };
    for (const Case& c : cases) {
        yxsSignRequest r;
        r.file = c.file;
        // Key and chain names become files under the test PKI folder; "nosuch" names a key file
        // that does not exist.
        r.keyPem = std::string(YX_TEST_PKI_DIR) + "/" + c.key + ".key";
        r.chainPem = std::string(YX_TEST_PKI_DIR) + "/" + c.chain + ".chain.pem";
        r.identifier = c.identifier;
        r.requirement = c.requirement;
        EXPECT_EQ(yxfSignFile(r), c.expected) << c.name;
    }
    // None of the refused requests may have changed the file.
    EXPECT_EQ(yxtest::ReadBytes(plain), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SignatureTest, EmptyOriginalAndLargerFilesSign)
{
    // Sizes include 0 and 1 and straddle 256 KiB by one byte on each side, plus a multi-megabyte
    // file.
    for (size_t size :
         {size_t(0), size_t(1), size_t(256 * 1024 - 1), size_t(256 * 1024 + 1), size_t(3 * 1024 * 1024)}) {
        const std::string path = SignedSample("f" + std::to_string(size), "vendor", size);
        EXPECT_EQ(cstest::Check(path, cstest::VendorRequirement()), yxeSignStatus::Ok) << size;
    }
}

TEST(SignStatusName, EveryStatusHasItsOwnName)
{
    std::vector<std::string> names;
    std::vector<std::string> messages;
    // This covers every status only while statuses are numbered from 0 up to DigestNotAccepted
    // with no gaps.
    for (int s = 0; s <= static_cast<int>(yxeSignStatus::DigestNotAccepted); ++s) {
        names.push_back(yxfSignStatusName(static_cast<yxeSignStatus>(s)));
        messages.push_back(yxfSignStatusMessage(static_cast<yxeSignStatus>(s)));
    }
    std::sort(names.begin(), names.end());
    // After sorting, std::unique returns end only when no two names are equal.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(std::unique(messages.begin(), messages.end()), messages.end());
    EXPECT_STREQ(yxfSignStatusName(yxeSignStatus::Ok), "Ok");
}

// The directory laid out by hand and signed by the openssl command: the current layout passes,
// which shows the construction is right, and the older one is refused as such.
TEST_F(SignatureTest, OlderLayoutIsRefusedAsSuch)
{
    for (int version : {2, 1}) {
        const std::string path = PathOf("v" + std::to_string(version));
        // 3000 bytes, each equal to the version number, so the two files differ.
        yxtest::WriteBytes(path, std::vector<uint8_t>(3000, static_cast<uint8_t>(version)));
        ASSERT_TRUE(cstest::SignByHand(path, version));
        const yxeSignStatus expected = version == 2 ? yxeSignStatus::Ok : yxeSignStatus::OlderLayout;
        EXPECT_EQ(cstest::Check(path, cstest::VendorRequirement()), expected) << version;
        std::unique_ptr<yxcStaticCode> code;
        yxSigningInformation info;
        // Creation may itself refuse the older layout; the information check runs only when
        // creation succeeds.
        if (yxcStaticCode::CreateWithPath(path, code) == yxeSignStatus::Ok) {
            EXPECT_EQ(code->CopySigningInformation(info), expected) << version;
        }
    }
}

// The signed length is what the signer read: a file with bytes appended before its block (the
// block and trailer moved along) has a valid signature but another length.
TEST_F(SignatureTest, AnotherLengthThanSignedIsAHashMismatch)
{
    const std::vector<uint8_t> good = yxtest::ReadBytes(SignedSample("good"));
    std::vector<uint8_t> longer = good;
    // Inserts 4096 zero bytes just before the block, so block, trailer and length stay valid but
    // the original part is 4096 bytes longer than signed.
    longer.insert(longer.begin() + static_cast<std::ptrdiff_t>(BlockStart(good)), 4096, 0);
    yxtest::WriteBytes(PathOf("longer"), longer);
    EXPECT_EQ(cstest::Check(PathOf("longer"), cstest::VendorRequirement()), yxeSignStatus::HashMismatch);
}

// The certificates a block carries, with subject and dates as the openssl command reads them
// from the leaf the file was signed with; also for a signature that does not meet the vendor's
// requirement.
TEST_F(SignatureTest, ClaimedDescriptionCarriesTheLeafsSubjectAndDates)
{
    for (const std::string identity : {"vendor", "otherteam"}) {
        const std::string path = SignedSample("dates-" + identity, identity);
        std::unique_ptr<yxcStaticCode> code;
        ASSERT_EQ(yxcStaticCode::CreateWithPath(path, code), yxeSignStatus::Ok);
        yxsSignatureDescription description;
        // The claimed description is read even for "otherteam", whose signature fails the vendor
        // requirement.
        code->CopyClaimedDescription(description);
        const std::vector<yxsCertificateDescription>& certs = description.certificates;
        EXPECT_GE(certs.size(), 2u) << identity; // the leaf and its developer CA

        const std::string leaf = std::string(YX_TEST_PKI_DIR) + "/" + identity + ".pem";
        const std::string out = PathOf("dates-" + identity + ".txt");
        // Runs through the shell so openssl's output can be redirected to a file.
        ASSERT_TRUE(cstest::Run({"/bin/sh", "-c",
                                 std::string(YX_TEST_OPENSSL) +
                                     " x509 -noout -nameopt oneline -subject -startdate -enddate"
                                     " -dateopt iso_8601 -in '" +
                                     leaf + "' > '" + out + "'"}));
        const std::vector<uint8_t> bytes = yxtest::ReadBytes(out);
        const std::string oracle(bytes.begin(), bytes.end());
        // subject=CN = ..., OU = ..., O = ...\nnotBefore=2026-12-14 03:10:43Z\nnotAfter=...Z\n
        // (names in the oneline form, which OpenSSL 3.5 no longer prints by default)
        const auto field = [&oracle](const std::string& name) {
            // Returns the text after "name=" up to the newline, or an empty string when either is
            // absent.
            const size_t at = oracle.find(name + "=");
            const size_t end = oracle.find('\n', at);
            return at == std::string::npos || end == std::string::npos
                       ? std::string()
                       : oracle.substr(at + name.size() + 1, end - at - name.size() - 1);
        };
        const std::string subject = field("subject");
        ASSERT_FALSE(subject.empty()) << oracle;
        const auto it = std::find_if(certs.begin(), certs.end(), [&](const yxsCertificateDescription& c) {
            return c.subject == subject;
        });
        ASSERT_NE(it, certs.end()) << identity << ": " << subject;
        // openssl writes "YYYY-MM-DD HH:MM:SSZ"; the layer says " UTC".
        EXPECT_EQ(it->notBefore + "|" + it->notAfter,
                  field("notBefore").substr(0, 19) + " UTC|" + field("notAfter").substr(0, 19) + " UTC")
            << oracle;
    }
}

namespace {

// The length of the block a signed file carries, from its trailer.
size_t BlockLength(const std::string& path)
{
    // Overload by path. Files shorter than a trailer give 0, which signPadded also uses to mean
    // failure.
    const std::vector<uint8_t> f = yxtest::ReadBytes(path);
    if (f.size() < 32) {
        return 0;
    }
    const uint8_t* t = f.data() + f.size() - 32;
    return (size_t(t[0]) << 24) | (size_t(t[1]) << 16) | (size_t(t[2]) << 8) | t[3];
}

} // namespace

// Blocks made by the openssl command with the vendor's chain and bulky extra certificates: four
// certificates in a block of exactly the size bound pass, one byte more or a fifth certificate
// is refused. The requirements text of the directory is what fills the block to the byte.
TEST_F(SignatureTest, BlockAtItsBoundsPassesAndJustOverIsRefused)
{
    const std::string pki = YX_TEST_PKI_DIR;
    std::vector<uint8_t> bulky;
    for (const char* name : {"bulk1", "bulk2", "small", "small2"}) {
        // The two bulky certificates carry 4200-character comments to fill the block; the small
        // ones carry one character.
        const bool isSmall = std::string(name).compare(0, 5, "small") == 0;
        const std::string comment = isSmall ? "x" : std::string(4200, 'c');
        ASSERT_TRUE(cstest::Run(
            {YX_TEST_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
             "-nodes", "-days", "2", "-subj", std::string("/CN=") + name, "-addext", "nsComment=" + comment,
             "-keyout", PathOf(std::string(name) + ".key"), "-out", PathOf(std::string(name) + ".pem")}));
        if (!isSmall) {
            const std::vector<uint8_t> pem = yxtest::ReadBytes(PathOf(std::string(name) + ".pem"));
            bulky.insert(bulky.end(), pem.begin(), pem.end());
        }
    }
    // Holds bulk1 and bulk2; the vendor leaf and its CA make four certificates in the block.
    const std::string four = PathOf("four.pem"); // with the vendor and its CA: four certificates
    ASSERT_TRUE(yxtest::WriteBytes(four, bulky));
    // Well under the size bound: one bulky certificate and two small ones besides the chain.
    std::vector<uint8_t> five = yxtest::ReadBytes(PathOf("bulk1.pem"));
    for (const char* small : {"small.pem", "small2.pem"}) {
        const std::vector<uint8_t> pem = yxtest::ReadBytes(PathOf(small));
        five.insert(five.end(), pem.begin(), pem.end());
    }
    ASSERT_TRUE(yxtest::WriteBytes(PathOf("five.pem"), five));

    const std::vector<uint8_t> original(4000, 0x5a);
    // Signs with the requirements text padded by n characters; the block's length.
    const auto signPadded = [&](const std::string& path, size_t n, const std::string& extra) {
        yxtest::WriteBytes(path, original);
        // The padding sits inside a comment, so the requirement means the same and only its length
        // grows: the text is the vendor requirement plus n + 5 characters.
        const std::string text = cstest::VendorRequirement() + " /*" + std::string(n, 'p') + "*/";
        return cstest::SignByHand(path, 2, text, extra) ? BlockLength(path) : size_t(0);
    };
    // Pads until the block is exactly target bytes (ECDSA signatures vary by a byte or two).
    const auto signToLength = [&](const std::string& path, size_t target) {
        size_t n = 0;
        for (int tries = 0; tries < 40; ++tries) {
            const size_t got = signPadded(path, n, four);
            if (got == 0 || got == target) {
                return got;
            }
            // E.g. n = 0 gives a 9800-byte block for a target of 10000, so n becomes 200; if that
            // gives 10001, n drops to 199. The unsigned wraparound of target - got cancels when
            // added to n.
            n = n + target - got;
            // Keeps n + 5 plus the vendor requirement within yxREQUIREMENT_MAX, so the padded text
            // still parses.
            if (n > yxREQUIREMENT_MAX - cstest::VendorRequirement().size() - 5) {
                return size_t(0);
            }
        }
        return size_t(0);
    };

    const std::string atBound = PathOf("at-bound");
    // A block of exactly yxSIGN_BLOCK_MAX bytes must be accepted.
    ASSERT_EQ(signToLength(atBound, yxSIGN_BLOCK_MAX), yxSIGN_BLOCK_MAX);
    EXPECT_EQ(cstest::Check(atBound, cstest::VendorRequirement()), yxeSignStatus::Ok);

    const std::string over = PathOf("over");
    ASSERT_EQ(signToLength(over, yxSIGN_BLOCK_MAX + 1), yxSIGN_BLOCK_MAX + 1);
    // One byte over the bound is refused as if no signature were present.
    EXPECT_EQ(cstest::Check(over, cstest::VendorRequirement()), yxeSignStatus::NoSignature);

    const std::string fifth = PathOf("fifth");
    ASSERT_GT(signPadded(fifth, 0, PathOf("five.pem")), 0u);
    ASSERT_LE(BlockLength(fifth), yxSIGN_BLOCK_MAX);
    // Under the size bound, but the fifth certificate alone makes it Malformed.
    EXPECT_EQ(cstest::Check(fifth, cstest::VendorRequirement()), yxeSignStatus::Malformed);

    // A certificate with a key dearer than any code signature needs is refused before any
    // signature is verified, even when it is not the signer's.
    ASSERT_TRUE(
        cstest::Run({YX_TEST_OPENSSL, "req", "-x509", "-newkey", "rsa:4104", "-nodes", "-days", "2", "-subj",
                     "/CN=dear", "-keyout", PathOf("dear.key"), "-out", PathOf("dear.pem")}));
    const std::string dear = PathOf("dear");
    ASSERT_GT(signPadded(dear, 0, PathOf("dear.pem")), 0u);
    EXPECT_EQ(cstest::Check(dear, cstest::VendorRequirement()), yxeSignStatus::Malformed);
}

// A signer digest outside SHA-2 is its own refusal, not a signature that fails to match: the
// same directory signed by the openssl command with each digest.
TEST_F(SignatureTest, ADigestNotAcceptedIsSaidAsSuch)
{
    const struct {
        const char* digest;
        yxeSignStatus expected;
    } cases[] = {
        {"sha256", yxeSignStatus::Ok},
        {"sha512", yxeSignStatus::Ok},
        {"sha1", yxeSignStatus::DigestNotAccepted},
        {"sha224", yxeSignStatus::DigestNotAccepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        const std::string path = PathOf(c.digest);
        yxtest::WriteBytes(path, std::vector<uint8_t>(2000, 7));
        // Same directory and requirement each time; only the signer digest differs.
        ASSERT_TRUE(cstest::SignByHand(path, 2, cstest::VendorRequirement(), std::string(), c.digest));
        // SHA-256 and SHA-512 pass, while SHA-1 and SHA-224 get DigestNotAccepted and not a
        // signature mismatch.
        EXPECT_EQ(cstest::Check(path, cstest::VendorRequirement()), c.expected);
    }
}
