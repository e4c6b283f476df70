// Sender verification end to end: the test service demands the uninstaller's requirement;
// copies of one client program, signed in different ways or not at all, send it a message.
#include "svcTestSupport.h"

#include "plat/yxServiceHost.h"
#include "plat/yxcCodeSigner.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace svctest;
using namespace yx::plat;

namespace {

const std::string kIdentifier = "com.example.keluninst";

std::string Requirement()
{
    return "identifier \"" + kIdentifier +
           "\" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
           " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
           " and certificate leaf[subject.OU] = " YX_TEST_TEAM_ID;
}

// A copy of the test client at dir/name, signed with identity (none when empty).
std::string ClientCopy(const yxtest::TempDir& dir, const std::string& name, const std::string& identity,
                       const std::string& identifier)
{
    const std::string path = dir.Path() + "/" + name;
    std::filesystem::copy_file(YX_SVC_TEST_CLIENT, path);
    if (!identity.empty()) {
        yxsSignRequest request;
        request.file = path;
        request.keyPem = std::string(YX_TEST_PKI_DIR) + "/" + identity + ".key";
        request.chainPem = std::string(YX_TEST_PKI_DIR) + "/" + identity + ".chain.pem";
        request.identifier = identifier;
        if (yxfSignFile(request) != yxeSignerStatus::Ok) {
            return std::string();
        }
    }
    return path;
}

// Runs a client copy against the service; its exit status.
int RunClient(const std::string& path, const yxtest::TempDir& runDir, int timeLimitMs)
{
    ServerProcess client;
    if (!client.Start({path, runDir.Path(), kService, std::to_string(timeLimitMs)})) {
        return -1;
    }
    return client.ExitStatus(timeLimitMs + 10000);
}

} // namespace

TEST(SenderVerify, OnlyTheSignedUninstallerIsServed)
{
    yxtest::TempDir runDir;
    yxtest::TempDir bin;
    ServerProcess server;
    ASSERT_TRUE(server.StartService(runDir.Path(), {"--require", Requirement()}));

    const struct {
        const char* name;
        const char* identity;
        std::string identifier;
    } rejected[] = {
        {"unsigned", "", ""},
        {"another team", "otherteam", kIdentifier},
        {"no application marker", "nomarker", kIdentifier},
        {"untrusted root", "rogue", kIdentifier},
        {"another identifier", "vendor", kIdentifier + ".other"},
    };
    int connection = 0;
    for (const auto& c : rejected) {
        SCOPED_TRACE(c.name);
        const std::string path =
            ClientCopy(bin, std::string("client-") + std::to_string(connection), c.identity, c.identifier);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(RunClient(path, runDir, 5000), 2); // no reply: the connection is closed instead
        ++connection;
        EXPECT_EQ(server.LineStartingWith("dropped"), "dropped " + std::to_string(connection));
        EXPECT_EQ(server.LineStartingWith("error"), "error " + std::to_string(connection) + " cancelled");
    }

    // The genuine one, after all of them: served as if nothing had happened.
    const std::string genuine = ClientCopy(bin, "keluninst", "vendor", kIdentifier);
    ASSERT_FALSE(genuine.empty());
    EXPECT_EQ(RunClient(genuine, runDir, 10000), 0);
    EXPECT_EQ(server.LineStartingWith("message"),
              "message " + std::to_string(connection + 1) + " keys= reply=1");
    EXPECT_TRUE(server.Alive());
}

TEST(SenderVerify, TheTestProcessItselfIsNoUninstaller)
{
    // The in-process client is an unsigned test program: dropped, not answered.
    yxtest::TempDir runDir;
    ServerProcess server;
    ASSERT_TRUE(server.StartService(runDir.Path(), {"--require", Requirement()}));
    yxcSvcClient client;
    ASSERT_TRUE(client.Connect(kService, runDir.Path()));
    yxSvcDictionary reply;
    EXPECT_EQ(client.SendAndWait({{"x", true}}, 5000, reply), yxeSvcClientResult::Ended);
    EXPECT_EQ(server.LineStartingWith("dropped"), "dropped 1");
}
