#include "plat/yxTransientUnit.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace yx {
namespace plat {

namespace {

constexpr char kManager[] = "org.freedesktop.systemd1";
constexpr char kManagerPath[] = "/org/freedesktop/systemd1";
constexpr char kManagerInterface[] = "org.freedesktop.systemd1.Manager";
constexpr char kUnitInterface[] = "org.freedesktop.systemd1.Unit";
constexpr char kServiceInterface[] = "org.freedesktop.systemd1.Service";
constexpr char kPrivateAddress[] = "unix:path=/run/systemd/private";
// Where the manager puts a unit's object: this prefix and the escaped name.
constexpr char kUnitPrefix[] = "/org/freedesktop/systemd1/unit";
// The manager's answer when a unit of the name asked for is loaded already.
constexpr char kUnitExists[] = "org.freedesktop.systemd1.UnitExists";

// Bus errors start as "sd_bus_error error{}": SD_BUS_ERROR_NULL is a C99 compound literal,
// which pedantic C++ refuses; both are all zero.

// How long one wait for a signal lasts before the state is asked again: signals are what wake
// the waiter, this only bounds the harm of one that never comes.
constexpr uint64_t kPollUsec = 500 * 1000;
// A unit that holds the name without running: looked at again after this pause, so many times
// at most, before the start is given up (a unit file of that name, or a failed unit kept, is
// for root to remove; one that has just ended is let go on the manager's next turn).
constexpr int kIdleRefusals = 20;
constexpr useconds_t kIdlePauseUsec = 100 * 1000;

bool EndsWith(const char* text, const char* tail)
{
    const size_t n = std::strlen(text);
    const size_t t = std::strlen(tail);
    return n >= t && std::strcmp(text + n - t, tail) == 0;
}

// Signals only wake the waiter; the state is read afresh each time.
int Ignore(sd_bus_message*, void*, sd_bus_error*)
{
    return 0;
}

sd_bus* OpenManagerBus()
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, kPrivateAddress) >= 0 && sd_bus_start(bus) >= 0) {
        return bus;
    }
    sd_bus_unref(bus);
    bus = nullptr;
    if (sd_bus_open_system(&bus) >= 0) {
        return bus;
    }
    sd_bus_unref(bus);
    return nullptr;
}

} // namespace

bool yxfUnderServiceManager()
{
    if (sd_booted() <= 0) {
        return false;
    }
    char* unit = nullptr;
    const bool service = sd_pid_get_unit(0, &unit) >= 0 && unit != nullptr && EndsWith(unit, ".service");
    std::free(unit);
    return service;
}

class yxcTransientServiceImpl {
public:
    ~yxcTransientServiceImpl() { Close(); }

    bool Start(const yxsTRANSIENTSERVICE& service)
    {
        Close();
        if (!EndsWith(service.name.c_str(), ".service") || service.path.empty() || service.path[0] != '/') {
            return false;
        }
        m_bus = OpenManagerBus();
        if (m_bus == nullptr) {
            return false;
        }
        m_name = service.name;
        char* encoded = nullptr;
        if (sd_bus_path_encode(kUnitPrefix, m_name.c_str(), &encoded) < 0) {
            Close();
            return false;
        }
        m_unitPath = encoded;
        std::free(encoded);
        // Without a subscription the manager sends no signals on the system bus. The unit's
        // own signals are matched before anything is asked of it, so that none is missed.
        if (sd_bus_match_signal(m_bus, nullptr, nullptr, kManagerPath, kManagerInterface, "JobRemoved",
                                Ignore, nullptr) < 0 ||
            sd_bus_match_signal(m_bus, nullptr, nullptr, m_unitPath.c_str(),
                                "org.freedesktop.DBus.Properties", "PropertiesChanged", Ignore,
                                nullptr) < 0 ||
            !CallManager("Subscribe", "")) {
            Close();
            return false;
        }
        // The name is taken while a unit of that name is loaded: wait until that one has ended
        // and the manager has let it go, then take it. A unit that holds the name without
        // running (a unit file of that name, a failed unit kept) is not waited for for long.
        for (int idle = 0;;) {
            const int started = StartOnce(service);
            if (started != kNameTaken) {
                if (started != kStarted) {
                    Close();
                    return false;
                }
                break;
            }
            bool waited = false;
            const bool freed = WaitUntil([this, &waited] {
                const int ended = Ended();
                waited = waited || ended == 0;
                return ended;
            });
            if (!freed || (!waited && ++idle > kIdleRefusals)) {
                Close();
                return false;
            }
            if (!waited) {
                // Ended, but not yet let go: the manager collects it on its next turn.
                usleep(kIdlePauseUsec);
            }
        }
        // Until the start job is gone, the program may not have been executed yet.
        if (!WaitUntil([this] { return NoJob(); })) {
            Close();
            return false;
        }
        uint32_t pid = 0;
        sd_bus_error error{};
        if (sd_bus_get_property_trivial(m_bus, kManager, m_unitPath.c_str(), kServiceInterface, "MainPID",
                                        &error, 'u', &pid) >= 0 &&
            pid > 0) {
            m_mainPid = static_cast<pid_t>(pid);
            m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_mainPid, 0));
        }
        sd_bus_error_free(&error);
        return true;
    }

    pid_t MainPid() const { return m_mainPid; }

    bool Kill()
    {
        if (m_bus == nullptr) {
            return m_pidfd >= 0 && syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0) == 0;
        }
        sd_bus_error error{};
        const int r = sd_bus_call_method(m_bus, kManager, kManagerPath, kManagerInterface, "KillUnit", &error,
                                         nullptr, "ssi", m_name.c_str(), "all", SIGKILL);
        sd_bus_error_free(&error);
        return r >= 0;
    }

    bool WaitForEnd()
    {
        if (m_bus != nullptr && WaitUntil([this] { return Ended(); })) {
            return true;
        }
        // The manager went away (restarted, say): the main process is all there is to wait for.
        if (m_pidfd < 0) {
            return false;
        }
        pollfd p{m_pidfd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, -1)) < 0 && errno == EINTR) {
        }
        return ready == 1;
    }

    void Close()
    {
        if (m_pidfd >= 0) {
            close(m_pidfd);
        }
        m_pidfd = -1;
        m_mainPid = 0;
        m_bus = sd_bus_flush_close_unref(m_bus);
        m_unitPath.clear();
    }

private:
    enum { kStarted, kNameTaken, kFailed };

    // One StartTransientUnit call: whether the unit was created, or the name was taken.
    int StartOnce(const yxsTRANSIENTSERVICE& service)
    {
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error{};
        const char* path = service.path.c_str();
        std::vector<char*> environment;
        for (const std::string& variable : service.environment) {
            environment.push_back(const_cast<char*>(variable.c_str()));
        }
        environment.push_back(nullptr);
        // Type=exec: the start job ends once the main process has executed the program.
        int r = sd_bus_message_new_method_call(m_bus, &call, kManager, kManagerPath, kManagerInterface,
                                               "StartTransientUnit");
        r = r < 0 ? r : sd_bus_message_append(call, "ss", m_name.c_str(), "fail");
        r = r < 0 ? r : sd_bus_message_open_container(call, 'a', "(sv)");
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "Description", "s", service.description.c_str());
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "Type", "s", "exec");
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "ExecStart", "a(sasb)", 1, path, 1, path, 0);
        if (r >= 0 && !service.environment.empty()) {
            r = sd_bus_message_open_container(call, 'r', "sv");
            r = r < 0 ? r : sd_bus_message_append(call, "s", "Environment");
            r = r < 0 ? r : sd_bus_message_open_container(call, 'v', "as");
            r = r < 0 ? r : sd_bus_message_append_strv(call, environment.data());
            r = r < 0 ? r : sd_bus_message_close_container(call);
            r = r < 0 ? r : sd_bus_message_close_container(call);
        }
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "StandardInput", "s", "null");
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "StandardOutput", "s", "null");
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "StandardError", "s", "null");
        r = r < 0 ? r : sd_bus_message_append(call, "(sv)", "CollectMode", "s", "inactive-or-failed");
        r = r < 0 ? r : sd_bus_message_close_container(call);
        r = r < 0 ? r : sd_bus_message_append(call, "a(sa(sv))", 0);
        r = r < 0 ? r : sd_bus_call(m_bus, call, 0, &error, &reply);
        const bool taken = r < 0 && sd_bus_error_has_name(&error, kUnitExists);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
        return r >= 0 ? kStarted : taken ? kNameTaken : kFailed;
    }

    bool CallManager(const char* method, const char* types)
    {
        sd_bus_error error{};
        const int r = sd_bus_call_method(m_bus, kManager, kManagerPath, kManagerInterface, method, &error,
                                         nullptr, types);
        sd_bus_error_free(&error);
        return r >= 0;
    }

    // 1 true, 0 false, -1 the manager cannot be asked. A unit that has been collected meanwhile
    // reads as what it is then: not found, inactive, without a job or a main process.
    int NoJob()
    {
        sd_bus_error error{};
        sd_bus_message* reply = nullptr;
        uint32_t id = 0;
        const char* job = nullptr;
        int r = sd_bus_get_property(m_bus, kManager, m_unitPath.c_str(), kUnitInterface, "Job", &error,
                                    &reply, "(uo)");
        r = r < 0 ? r : sd_bus_message_read(reply, "(uo)", &id, &job);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return r < 0 ? -1 : id == 0 ? 1 : 0;
    }

    int Ended()
    {
        const int noJob = NoJob();
        if (noJob != 1) {
            return noJob;
        }
        sd_bus_error error{};
        char* state = nullptr;
        const int r = sd_bus_get_property_string(m_bus, kManager, m_unitPath.c_str(), kUnitInterface,
                                                 "ActiveState", &error, &state);
        sd_bus_error_free(&error);
        const int ended =
            r < 0 ? -1 : std::strcmp(state, "inactive") == 0 || std::strcmp(state, "failed") == 0;
        std::free(state);
        return ended;
    }

    // Asks done() after every batch of messages, and at least every kPollUsec.
    template <typename F>
    bool WaitUntil(F done)
    {
        for (;;) {
            const int d = done();
            if (d != 0) {
                return d > 0;
            }
            int r;
            while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
            }
            if (r < 0) {
                return false;
            }
            r = sd_bus_wait(m_bus, kPollUsec);
            if (r < 0 && r != -EINTR) {
                return false;
            }
        }
    }

    sd_bus* m_bus = nullptr;
    std::string m_name;
    std::string m_unitPath;
    pid_t m_mainPid = 0;
    int m_pidfd = -1;
};

yxcTransientService::yxcTransientService() : m_pImpl(std::make_unique<yxcTransientServiceImpl>()) {}

yxcTransientService::~yxcTransientService() = default;

bool yxcTransientService::Start(const yxsTRANSIENTSERVICE& service)
{
    return m_pImpl->Start(service);
}

pid_t yxcTransientService::MainPid() const
{
    return m_pImpl->MainPid();
}

bool yxcTransientService::Kill()
{
    return m_pImpl->Kill();
}

bool yxcTransientService::WaitForEnd()
{
    return m_pImpl->WaitForEnd();
}

void yxcTransientService::Close()
{
    m_pImpl->Close();
}

} // namespace plat
} // namespace yx
