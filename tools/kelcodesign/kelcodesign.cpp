// kelcodesign: signs files, shows and verifies their signatures.
//
//   kelcodesign sign --key KEY.pem --chain CHAIN.pem --identifier ID [--requirement TEXT] [--force] FILE
//   kelcodesign show FILE
//   kelcodesign verify [--requirement TEXT] FILE
//
// verify checks against the given requirement, or else against the file's own designated
// requirement. Exit status: 0 success, 1 the check or signing failed, 2 usage.
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace yx::plat;

namespace {

constexpr int kUsage = 2;

int Usage()
{
    std::fprintf(stderr,
                 "usage: kelcodesign sign --key KEY.pem --chain CHAIN.pem --identifier ID [--requirement TEXT] "
                 "[--force] FILE\n"
                 "       kelcodesign show FILE\n"
                 "       kelcodesign verify [--requirement TEXT] FILE\n");
    return kUsage;
}

struct Args {
    std::map<std::string, std::string> options;
    bool force = false;
    std::string file;
};

// Options taking a value, the --force flag, then exactly one file.
bool ParseArgs(int argc, char** argv, const char* const* allowed, bool allowForce, Args& args)
{
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (allowForce && a == "--force") {
            args.force = true;
            continue;
        }
        bool known = false;
        for (const char* const* o = allowed; *o; ++o)
            known = known || a == *o;
        if (known) {
            if (i + 1 >= argc || args.options.count(a))
                return false;
            args.options[a] = argv[++i];
            continue;
        }
        if (a.compare(0, 2, "--") == 0 || !args.file.empty())
            return false;
        args.file = a;
    }
    return !args.file.empty();
}

int Fail(const std::string& file, yxeSignStatus status)
{
    std::fprintf(stderr, "kelcodesign: %s: %s\n", file.c_str(), yxfSignStatusName(status));
    return 1;
}

int Sign(int argc, char** argv)
{
    static const char* const allowed[] = {"--key", "--chain", "--identifier", "--requirement", nullptr};
    Args args;
    if (!ParseArgs(argc, argv, allowed, true, args) || !args.options.count("--key") ||
        !args.options.count("--chain") || !args.options.count("--identifier"))
        return Usage();
    yxsSignRequest request;
    request.file = args.file;
    request.keyPem = args.options["--key"];
    request.chainPem = args.options["--chain"];
    request.identifier = args.options["--identifier"];
    request.requirement = args.options["--requirement"];
    request.replace = args.force;
    const yxeSignerStatus status = yxfSignFile(request);
    if (status != yxeSignerStatus::Ok) {
        std::fprintf(stderr, "kelcodesign: %s: %s\n", args.file.c_str(), yxfSignerStatusName(status));
        return 1;
    }
    return 0;
}

int Show(int argc, char** argv)
{
    static const char* const allowed[] = {nullptr};
    Args args;
    if (!ParseArgs(argc, argv, allowed, false, args))
        return Usage();
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithPath(args.file, code);
    yxSigningInformation info;
    if (status == yxeSignStatus::Ok)
        status = code->CopySigningInformation(info);
    if (status != yxeSignStatus::Ok)
        return Fail(args.file, status);
    std::printf("identifier: %s\nteamid: %s\nrequirements: %s\n", info[yxSIGN_INFO_IDENTIFIER].c_str(),
                info[yxSIGN_INFO_TEAMID].c_str(), info[yxSIGN_INFO_REQUIREMENTS].c_str());
    return 0;
}

int Verify(int argc, char** argv)
{
    static const char* const allowed[] = {"--requirement", nullptr};
    Args args;
    if (!ParseArgs(argc, argv, allowed, false, args))
        return Usage();
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithPath(args.file, code);
    if (status != yxeSignStatus::Ok)
        return Fail(args.file, status);
    std::string requirement;
    if (args.options.count("--requirement")) {
        requirement = args.options["--requirement"];
    } else {
        yxSigningInformation info;
        status = code->CopySigningInformation(info);
        if (status != yxeSignStatus::Ok)
            return Fail(args.file, status);
        requirement = info[yxSIGN_INFO_REQUIREMENTS];
    }
    status = code->CheckValidity(requirement);
    if (status != yxeSignStatus::Ok)
        return Fail(args.file, status);
    std::printf("%s: valid\n", args.file.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "sign")
        return Sign(argc, argv);
    if (command == "show")
        return Show(argc, argv);
    if (command == "verify")
        return Verify(argc, argv);
    return Usage();
}
