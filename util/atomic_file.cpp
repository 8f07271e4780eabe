#include "util/atomic_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kit {

std::string make_temp_file(const std::string& dir, const char* prefix) {
    std::string tmpl = dir.empty() ? std::string(".") : dir;
    if (tmpl.back() != '/') tmpl += '/';
    tmpl += prefix;
    tmpl += "XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return {};
    ::close(fd);
    return tmpl;
}

bool AtomicFile::open(const std::string& target, const char* prefix) {
    discard();
    std::filesystem::path t(target);
    std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
    std::string tmpl = dir + "/" + prefix + "XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    fp_ = ::fdopen(fd, "wb");
    if (!fp_) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return false;
    }
    temp_ = tmpl;
    target_ = target;
    return true;
}

bool AtomicFile::commit() {
    if (!fp_) return false;
    bool ok = std::ferror(fp_) == 0;
    ok = (std::fflush(fp_) == 0) && ok;
    ok = (std::fclose(fp_) == 0) && ok;
    fp_ = nullptr;
    if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void AtomicFile::discard() {
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace kit
