// The signed-file layout around a genuine signature. The first input byte picks what the rest is:
//   0, 1, 2  XOR patch (4-byte offset, then the patch bytes) to the original bytes, the block
//            or the trailer of a file the build signed: an untouched file verifies, and a
//            changed original or trailer never does;
//   3        a code directory on its own: whatever decodes encodes back to the same bytes;
//   4        a trailer (32 bytes) and a file size (8 bytes, big-endian): whatever parses
//            describes a block inside that file and is the one trailer made for that block.
#include "plat/yxcCodeSign.h"
#include "yxCodeDirectory.h"
#include "yxFuzzCheck.h"
#include "yxSignedLayout.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace yx::plat;

namespace {

constexpr const char* kRequirement = "anchor apple generic";

struct Fixture {
    std::vector<uint8_t> file;
    yxsSignedLayout layout;
};

// The signed module the build made; the fuzzer is useless without it, so its absence is a crash.
const Fixture& Signed()
{
    static const Fixture fixture = [] {
        Fixture f;
        std::ifstream in(ZQCF_PATH, std::ios::binary);
        f.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        yxfFuzzCheck(f.file.size() > yxSIGN_TRAILER_SIZE);
        uint8_t trailer[yxSIGN_TRAILER_SIZE];
        std::memcpy(trailer, f.file.data() + f.file.size() - yxSIGN_TRAILER_SIZE, sizeof(trailer));
        yxfFuzzCheck(yxfParseTrailer(trailer, f.file.size(), f.layout));
        return f;
    }();
    return fixture;
}

yxeSignStatus Check(const std::vector<uint8_t>& bytes)
{
    const int fd = memfd_create("fuzz-signed", MFD_CLOEXEC);
    yxfFuzzCheck(fd >= 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        yxfFuzzCheck(n > 0);
        done += static_cast<size_t>(n);
    }
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithFd(fd, code);
    if (status == yxeSignStatus::Ok) {
        status = code->CheckValidity(kRequirement);
        yxSigningInformation info;
        const yxeSignStatus copied = code->CopySigningInformation(info);
        // What does not verify hands out nothing as established.
        if (copied == yxeSignStatus::Ok) {
            yxfFuzzCheck(!info[yxSIGN_INFO_IDENTIFIER].empty());
        }
        if (status == yxeSignStatus::Ok) {
            yxfFuzzCheck(copied == yxeSignStatus::Ok);
        }
    }
    close(fd);
    return status;
}

void Patch(int region, const uint8_t* data, size_t size)
{
    const Fixture& f = Signed();
    const size_t starts[3] = {0, static_cast<size_t>(f.layout.originalLength),
                              static_cast<size_t>(f.layout.originalLength) + f.layout.blockLength};
    const size_t ends[3] = {starts[1], starts[2], f.file.size()};
    if (size < 4 || ends[region] == starts[region]) {
        return;
    }
    const uint32_t at =
        (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
    std::vector<uint8_t> bytes = f.file;
    size_t pos = starts[region] + at % (ends[region] - starts[region]);
    bool changed = false;
    for (size_t i = 4; i < size && pos < ends[region]; ++i, ++pos) {
        bytes[pos] ^= data[i];
        changed = changed || data[i] != 0;
    }
    const yxeSignStatus status = Check(bytes);
    if (!changed) {
        yxfFuzzCheck(status == yxeSignStatus::Ok);
    } else if (region != 1) {
        // Some block bytes (the certificates' own encodings, unsigned fields) may change without
        // changing what the signature vouches for; no byte before or after the block may.
        yxfFuzzCheck(status != yxeSignStatus::Ok);
    }
}

void Directory(const uint8_t* data, size_t size)
{
    yxsCodeDirectory cd;
    const yxeCodeDirectoryDecode result = yxfDecodeCodeDirectory(data, size, cd);
    if (result == yxeCodeDirectoryDecode::Ok) {
        std::vector<uint8_t> again;
        yxfFuzzCheck(yxfEncodeCodeDirectory(cd, again));
        yxfFuzzCheck(again == std::vector<uint8_t>(data, data + size));
        yxfFuzzCheck(cd.signedLength <= yxSIGNED_FILE_MAX);
    } else {
        yxfFuzzCheck(cd.identifier.empty() && cd.requirements.empty() && cd.signedLength == 0);
        if (result == yxeCodeDirectoryDecode::OlderLayout) {
            yxfFuzzCheck(size > 4 && data[4] >= 1 && data[4] < yxCODE_DIRECTORY_VERSION);
        }
    }
}

void Trailer(const uint8_t* data, size_t size)
{
    if (size != yxSIGN_TRAILER_SIZE + 8) {
        return;
    }
    uint8_t trailer[yxSIGN_TRAILER_SIZE];
    std::memcpy(trailer, data, sizeof(trailer));
    uint64_t fileSize = 0;
    for (size_t i = 0; i < 8; ++i) {
        fileSize = (fileSize << 8) | data[yxSIGN_TRAILER_SIZE + i];
    }
    yxsSignedLayout layout;
    if (!yxfParseTrailer(trailer, fileSize, layout)) {
        return;
    }
    yxfFuzzCheck(fileSize <= yxSIGNED_FILE_MAX);
    yxfFuzzCheck(layout.blockLength > 0 && layout.blockLength <= yxSIGN_BLOCK_MAX);
    yxfFuzzCheck(layout.originalLength + layout.blockLength + yxSIGN_TRAILER_SIZE == fileSize);
    uint8_t made[yxSIGN_TRAILER_SIZE];
    yxfMakeTrailer(layout.blockLength, made);
    yxfFuzzCheck(std::memcmp(made, trailer, sizeof(made)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int mode = data[0] % 5;
    if (mode < 3) {
        Patch(mode, data + 1, size - 1);
    } else if (mode == 3) {
        Directory(data + 1, size - 1);
    } else {
        Trailer(data + 1, size - 1);
    }
    return 0;
}
