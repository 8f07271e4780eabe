// A pseudo-terminal as a "board" on a serial line: the test keeps the master end, the program
// opens the device `path`.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kit::testing {

class Pty {
  public:
    Pty() {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0)
            if (const char* n = ::ptsname(fd_)) path = n;
    }
    ~Pty() {
        if (fd_ >= 0) ::close(fd_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return !path.empty(); }
    void send(const std::string& s) { (void)!::write(fd_, s.data(), s.size()); }
    // What the program sent since the last call.
    std::string received() {
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    std::string path;  // the device the program opens

  private:
    int fd_ = -1;
};

}  // namespace kit::testing
