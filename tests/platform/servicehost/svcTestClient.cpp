// A client for the tests: sends one empty message with a reply context and reports what came
// back through its exit status: 0 reply, 1 no reply in time, 2 connection ended, 3 failure,
// 4 no connection.
//   svcTestClient <run dir> <service name> <time limit in ms>
#include "plat/yxServiceHost.h"

#include <cstdlib>

using namespace yx::plat;

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 5;
    }
    yxcSvcClient client;
    if (!client.Connect(argv[2], argv[1])) {
        return 4;
    }
    yxSvcDictionary reply;
    switch (client.SendAndWait({}, std::atoi(argv[3]), reply)) {
    case yxeSvcClientResult::Reply:
        return 0;
    case yxeSvcClientResult::TimedOut:
        return 1;
    case yxeSvcClientResult::Ended:
        return 2;
    case yxeSvcClientResult::Failed:
        return 3;
    }
    return 3;
}
