// A requirement text as the signing tool takes it: "sign --requirement TEXT" signs a small file
// with the development vendor identity, then "verify" checks the result against the text the
// signature carries. Signing refuses exactly the texts the code directory cannot carry or the
// requirement grammar rejects; whatever it accepts reads back unchanged, verifies as a genuine
// signature, and is judged by its requirement, never refused as unreadable.
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"
#include "yxCodeDirectory.h"
#include "yxFuzzCheck.h"
#include "yxRequirement.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

using namespace yx::plat;

namespace {

struct Paths {
    std::string original;
    std::string signedCopy;
};

const Paths& Files()
{
    static const Paths paths = [] {
        const char* tmp = getenv("TMPDIR");
        std::string dir =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-signtext.XXXXXX";
        yxfFuzzCheck(mkdtemp(dir.data()) != nullptr);
        Paths p{dir + "/program", dir + "/program.signed"};
        std::ofstream(p.original, std::ios::binary) << "#!/bin/sh\nexit 0\n";
        // The folder goes when the run ends; libFuzzer leaves through exit().
        static const std::string remove = dir;
        atexit([] {
            unlink((remove + "/program").c_str());
            unlink((remove + "/program.signed").c_str());
            rmdir(remove.c_str());
        });
        return p;
    }();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Paths& files = Files();

    yxsSignRequest request;
    request.file = files.original;
    request.output = files.signedCopy;
    request.keyPem = KEL_PKI_DIR "/vendor.key";
    request.chainPem = KEL_PKI_DIR "/vendor.chain.pem";
    request.identifier = "com.example.fuzz";
    request.requirement = text;
    request.replace = true;
    const yxeSignerStatus signedStatus = yxfSignFile(request);

    yxcRequirement parsed;
    const bool acceptable = text.empty() || (yxfIsValidRequirementText(text) && parsed.Parse(text));
    if (!acceptable) {
        yxfFuzzCheck(signedStatus == yxeSignerStatus::BadRequirement);
        return 0;
    }
    yxfFuzzCheck(signedStatus == yxeSignerStatus::Ok);

    std::unique_ptr<yxcStaticCode> code;
    yxfFuzzCheck(yxcStaticCode::CreateWithPath(files.signedCopy, code) == yxeSignStatus::Ok);
    yxSigningInformation claimed;
    code->CopyClaimedInformation(claimed);
    const std::string expected = text.empty() ? yxfDefaultRequirement(request.identifier, KEL_TEAM_ID) : text;
    yxfFuzzCheck(claimed[yxSIGN_INFO_REQUIREMENTS] == expected);
    yxfFuzzCheck(claimed[yxSIGN_INFO_IDENTIFIER] == request.identifier);

    // The signature itself is genuine whatever the text says.
    yxfFuzzCheck(code->CheckValidity("anchor apple generic") == yxeSignStatus::Ok);
    const yxeSignStatus own = code->CheckValidity(expected);
    yxfFuzzCheck(own == yxeSignStatus::Ok || own == yxeSignStatus::RequirementFailed);
    if (text.empty()) {
        yxfFuzzCheck(own == yxeSignStatus::Ok);
    }
    yxSigningInformation established;
    yxfFuzzCheck(code->CopySigningInformation(established) == yxeSignStatus::Ok);
    yxfFuzzCheck(established[yxSIGN_INFO_REQUIREMENTS] == expected);
    yxfFuzzCheck(established[yxSIGN_INFO_TEAMID] == KEL_TEAM_ID);
    return 0;
}
