#pragma once
// A folder that takes no writes, for as long as the object lives: its mode
// drops the write bits, and a test run as root, which the mode alone would
// not stop, also gives up (on the calling thread only) the capabilities
// that let root write anywhere. Everything the test does on this thread
// then meets the folder as a player without rights would.

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace hmtest {

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const std::filesystem::path& folder) : mFolder(folder)
    {
        struct stat st {};
        if (::stat(mFolder.c_str(), &st) != 0)
            return;
        mMode = st.st_mode & 07777;
        ::chmod(mFolder.c_str(), mMode & ~0222u);
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, mSaved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, mSaved, sizeof reduced);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[0].effective &= ~(1u << cap);
        mDropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~TReadOnlyFolder()
    {
        if (mDropped) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, mSaved);
        }
        if (mMode)
            ::chmod(mFolder.c_str(), mMode);
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

private:
    std::filesystem::path mFolder;
    mode_t mMode = 0;
    bool mDropped = false;
    __user_cap_data_struct mSaved[2] = {};
};

} // namespace hmtest
