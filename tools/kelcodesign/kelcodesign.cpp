// kelcodesign: signs files, removes, shows and verifies their signatures. All signing and
// checking is the code-signature layer's; this file only speaks to people.
#include "kelToolCli.h"
#include "plat/yxcCodeSign.h"
#include "plat/yxcCodeSigner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

using namespace yx::plat;
using namespace kel::tool;

namespace {

constexpr int kFailed = 1;

const kelsTOOL kTool = {
    "kelcodesign",
    "kelcodesign sign --key KEY.pem --chain CHAIN.pem --identifier ID [--requirement TEXT]\n"
    "                   [--force] [--output OUT] FILE\n"
    "       kelcodesign remove [--output OUT] FILE\n"
    "       kelcodesign show FILE\n"
    "       kelcodesign verify [--requirement TEXT] [--anchor CA.pem] FILE",
    "\n"
    "Signs files with an appended CMS signature, removes, shows and verifies signatures.\n"
    "\n"
    "  sign     sign FILE in place, or write the signed copy to OUT and leave FILE alone\n"
    "  remove   strip FILE's signature, in place or into OUT\n"
    "  show     print the verification result, then the signer, identifier, team and\n"
    "           requirement the signature states (also when it does not verify)\n"
    "  verify   check FILE against TEXT, or else against its own designated requirement\n"
    "\n"
    "Options:\n"
    "  --key KEY.pem           sign: the signer's private key\n"
    "  --chain CHAIN.pem       sign: the signer's certificate first, then its issuers\n"
    "  --identifier ID         sign: the signing identifier\n"
    "  --requirement TEXT      sign: the designated requirement (default: made from ID and the\n"
    "                          certificate's team); verify: the requirement to check\n"
    "  --force                 sign: replace an existing signature\n"
    "  --output OUT            sign, remove: write the result to OUT\n"
    "  --anchor CA.pem         verify: trust chains ending in this root instead of the build's\n"
    "  -h, --help              this text\n"
    "      --version           the program's version\n"
    "\n"
    "Exit status:\n"
    "  0  done; show, verify: the signature is valid\n"
    "  1  the file is not signed, its signature is not valid, or signing failed\n"
    "  2  usage error\n",
};

enum OptionId { kKey = 1, kChain, kIdentifier, kRequirement, kForce, kOutput, kAnchor };

const std::map<int, const char*> kNames = {
    {kKey, "--key"},
    {kChain, "--chain"},
    {kIdentifier, "--identifier"},
    {kRequirement, "--requirement"},
    {kForce, "--force"},
    {kOutput, "--output"},
    {kAnchor, "--anchor"},
};

struct Args {
    std::map<int, std::string> options;
    std::vector<std::string> operands;
    bool Has(int id) const { return options.count(id) != 0; }
};

// The reason a file cannot be read, in the system's words where it has some.
void FileError(const std::string& file, const std::string& doing)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        SystemError(kTool, "cannot " + doing + " " + file, errno);
        return;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    Error(kTool, "cannot " + doing + " " + file + (regular ? ": it is too large" : ": not a regular file"));
}

int Failed(const std::string& file, yxeSignStatus status)
{
    if (status == yxeSignStatus::NoFile) {
        FileError(file, "read");
    } else {
        Error(kTool, file + ": " + yxfSignStatusMessage(status));
    }
    return kFailed;
}

// The folder of a path that is to be written must let us create the file beside it.
bool CheckWritable(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (access(folder.c_str(), W_OK) != 0) {
        SystemError(kTool, "cannot write " + path, errno);
        return false;
    }
    return true;
}

bool CheckReadable(const std::string& path)
{
    if (access(path.c_str(), R_OK) != 0) {
        SystemError(kTool, "cannot read " + path, errno);
        return false;
    }
    return true;
}

int Sign(const Args& args)
{
    yxsSignRequest request;
    request.file = args.operands[1];
    request.keyPem = args.options.at(kKey);
    request.chainPem = args.options.at(kChain);
    request.identifier = args.options.at(kIdentifier);
    request.requirement = args.Has(kRequirement) ? args.options.at(kRequirement) : "";
    request.output = args.Has(kOutput) ? args.options.at(kOutput) : "";
    request.replace = args.Has(kForce);
    if (!CheckReadable(request.keyPem) || !CheckReadable(request.chainPem) || !CheckReadable(request.file) ||
        !CheckWritable(request.output.empty() ? request.file : request.output)) {
        return kFailed;
    }
    const yxeSignerStatus status = yxfSignFile(request);
    if (status == yxeSignerStatus::BadFile) {
        FileError(request.file, "sign");
        return kFailed;
    }
    if (status != yxeSignerStatus::Ok) {
        Error(kTool, request.file + ": " + yxfSignerStatusMessage(status));
        return kFailed;
    }
    return 0;
}

int Remove(const Args& args)
{
    const std::string& file = args.operands[1];
    const std::string output = args.Has(kOutput) ? args.options.at(kOutput) : "";
    if (!CheckReadable(file) || !CheckWritable(output.empty() ? file : output)) {
        return kFailed;
    }
    const yxeSignerStatus status = yxfRemoveSignature(file, output);
    if (status == yxeSignerStatus::BadFile) {
        FileError(file, "rewrite");
        return kFailed;
    }
    if (status != yxeSignerStatus::Ok) {
        Error(kTool, file + ": " + yxfSignerStatusMessage(status));
        return kFailed;
    }
    return 0;
}

int Show(const Args& args)
{
    const std::string& file = args.operands[1];
    std::unique_ptr<yxcStaticCode> code;
    const yxeSignStatus opened = yxcStaticCode::CreateWithPath(file, code);
    if (opened != yxeSignStatus::Ok) {
        return Failed(file, opened);
    }
    yxSigningInformation info;
    code->CopyClaimedInformation(info);
    const yxeSignStatus status = code->CheckValidity(info[yxSIGN_INFO_REQUIREMENTS]);
    if (status == yxeSignStatus::Ok) {
        std::printf(
            "verification: valid (signature, certificate chain, file contents and designated requirement)\n");
    } else {
        std::printf("verification: FAILED: %s\n"
                    "(what follows is what the signature states; none of it is vouched for)\n",
                    yxfSignStatusMessage(status));
    }
    std::printf("signer: %s\nidentifier: %s\nteamid: %s\nrequirements: %s\n",
                info[yxSIGN_INFO_SIGNER].c_str(), info[yxSIGN_INFO_IDENTIFIER].c_str(),
                info[yxSIGN_INFO_TEAMID].c_str(), info[yxSIGN_INFO_REQUIREMENTS].c_str());
    return status == yxeSignStatus::Ok ? 0 : kFailed;
}

int Verify(const Args& args)
{
    const std::string& file = args.operands[1];
    std::string anchorPem;
    if (args.Has(kAnchor)) {
        const std::string& anchor = args.options.at(kAnchor);
        std::ifstream in(anchor, std::ios::binary);
        std::ostringstream text;
        if (!in || !(text << in.rdbuf())) {
            SystemError(kTool, "cannot read " + anchor, errno);
            return kFailed;
        }
        anchorPem = text.str();
        if (!yxfIsCertificatePem(anchorPem)) {
            Error(kTool, anchor + " holds no PEM certificate");
            return kFailed;
        }
    }
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithPath(file, code);
    if (status != yxeSignStatus::Ok) {
        return Failed(file, status);
    }
    std::string requirement;
    if (args.Has(kRequirement)) {
        requirement = args.options.at(kRequirement);
    } else {
        // The file's own designated requirement; the check below establishes it.
        yxSigningInformation claimed;
        code->CopyClaimedInformation(claimed);
        requirement = claimed[yxSIGN_INFO_REQUIREMENTS];
    }
    status = args.Has(kAnchor) ? code->CheckValidityWithAnchor(requirement, anchorPem)
                               : code->CheckValidity(requirement);
    if (status != yxeSignStatus::Ok) {
        return Failed(file, status);
    }
    std::printf("%s: valid\n", file.c_str());
    return 0;
}

struct Command {
    int (*run)(const Args&);
    std::vector<int> allowed;
    std::vector<int> required;
};

std::string CheckCommand(const Args& args, const Command*& out)
{
    static const std::map<std::string, Command> commands = {
        {"sign",
         {Sign, {kKey, kChain, kIdentifier, kRequirement, kForce, kOutput}, {kKey, kChain, kIdentifier}}},
        {"remove", {Remove, {kOutput}, {}}},
        {"show", {Show, {}, {}}},
        {"verify", {Verify, {kRequirement, kAnchor}, {}}},
    };
    if (args.operands.empty()) {
        return "no command given";
    }
    const std::string& name = args.operands[0];
    const auto it = commands.find(name);
    if (it == commands.end()) {
        return "unknown command '" + name + "'";
    }
    for (const auto& option : args.options) {
        if (std::find(it->second.allowed.begin(), it->second.allowed.end(), option.first) ==
            it->second.allowed.end()) {
            return std::string("option '") + kNames.at(option.first) + "' is not used by " + name;
        }
    }
    for (const int id : it->second.required) {
        if (!args.Has(id)) {
            return name + " needs " + kNames.at(id);
        }
    }
    if (args.operands.size() != 2) {
        return args.operands.size() < 2 ? name + " needs FILE" : "too many arguments";
    }
    out = &it->second;
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    Args args;
    const int parsed = Parse(
        kTool, argc, argv,
        {{"key", true, kKey},
         {"chain", true, kChain},
         {"identifier", true, kIdentifier},
         {"requirement", true, kRequirement},
         {"force", false, kForce},
         {"output", true, kOutput},
         {"anchor", true, kAnchor}},
        [&](int id, const char* value) {
            if (!args.options.emplace(id, value != nullptr ? value : "").second) {
                return std::string("option '") + kNames.at(id) + "' given twice";
            }
            return std::string();
        },
        args.operands);
    if (parsed != kelCONTINUE) {
        return parsed;
    }
    const Command* command = nullptr;
    const std::string refused = CheckCommand(args, command);
    if (!refused.empty()) {
        return UsageError(kTool, refused);
    }
    return command->run(args);
}
