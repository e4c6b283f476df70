// A FUSE file system of another user's that stalls whoever else opens or reads its one file, a
// copy of the genuine client, in a folder every user may pass through.
#pragma once

#include "helperTestSupport.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace helpertest {

// The user that mounts it.
constexpr uid_t kAttacker = 54321;

// A folder every user may pass through, with the FUSE mount point and the overlay's folders
// owned by the attacker. The mount is detached and the folder removed at the end.
class StallMount {
public:
    ~StallMount()
    {
        m_Daemon.reset(); // killed first: that ends every stalled request
        if (!m_Root.empty()) {
            umount2(Fuse().c_str(), MNT_DETACH);
            std::string ignored;
            RunShell("rm -rf '" + m_Root + "'", ignored);
        }
    }

    // Empty when it is mounted and serving; otherwise why it could not be.
    std::string Start(bool allowOther)
    {
#ifndef YX_TEST_STALLFS
        (void)allowOther;
        return "libfuse3 was not found when this was built";
#else
        char tmpl[] = "/tmp/yx-stall.XXXXXX";
        if (!mkdtemp(tmpl)) {
            return "no temporary folder";
        }
        m_Root = tmpl;
        for (const std::string& dir : {Fuse(), Overlay(), Empty()}) {
            if (mkdir(dir.c_str(), 0755) != 0 || chown(dir.c_str(), kAttacker, kAttacker) != 0) {
                return "cannot make " + dir;
            }
        }
        if (chmod(m_Root.c_str(), 0755) != 0) {
            return "cannot open up " + m_Root;
        }
        std::vector<std::string> argv = {YX_TEST_STALLFS, Fuse(), KELDEMO_UNINST, std::to_string(kAttacker)};
        if (allowOther) {
            argv.push_back("allow_other");
        }
        if (!m_Daemon->Start(argv)) {
            return "the FUSE program did not start";
        }
        const std::optional<std::string> line = m_Daemon->Line();
        if (!line || *line != "ready") {
            return "FUSE cannot be mounted here (no /dev/fuse, or no permission to mount)";
        }
        return std::string();
#endif
    }

    std::string Fuse() const
    {
        return m_Root + "/fuse";
    }
    std::string Overlay() const
    {
        return m_Root + "/overlay";
    }
    std::string Empty() const
    {
        return m_Root + "/empty";
    }

private:
    std::string m_Root;
    std::unique_ptr<Process> m_Daemon = std::make_unique<Process>();
};

} // namespace helpertest
