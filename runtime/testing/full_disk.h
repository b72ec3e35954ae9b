#pragma once

#include <sys/resource.h>

#include <csignal>

namespace varnel::testing {

// While engaged, no file of the process may grow: a write fails as on a full disk.
class FullDisk {
  public:
    FullDisk() { std::signal(SIGXFSZ, SIG_IGN); }
    ~FullDisk() { release(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    void engage() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit none = saved_;
        none.rlim_cur = 0;
        engaged_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    void release() {
        if (engaged_) setrlimit(RLIMIT_FSIZE, &saved_);
        engaged_ = false;
    }
    bool engaged() const { return engaged_; }

  private:
    rlimit saved_{};
    bool engaged_ = false;
};

}  // namespace varnel::testing
