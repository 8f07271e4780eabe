// One text record assembled on the stack for the record writers: fields are appended and the
// record goes to its TextOut in one write (a longer one in pieces).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/textout.h"

namespace kit {

class RecLine {
  public:
    explicit RecLine(TextOut& out) : out_(out) {}
    RecLine(const RecLine&) = delete;
    RecLine& operator=(const RecLine&) = delete;

    RecLine& str(std::string_view t) {
        while (!t.empty()) {
            if (n_ == sizeof buf_) flush();
            const size_t k = t.size() < sizeof buf_ - n_ ? t.size() : sizeof buf_ - n_;
            std::memcpy(buf_ + n_, t.data(), k);
            n_ += k;
            t.remove_prefix(k);
        }
        return *this;
    }
    RecLine& chr(char c) {
        if (n_ == sizeof buf_) flush();
        buf_[n_++] = c;
        return *this;
    }
    // printf "%8.8X"
    RecLine& hex8(uint32_t v) {
        room(8);
        for (int i = 7; i >= 0; --i, v >>= 4) buf_[n_ + static_cast<size_t>(i)] = kHex[v & 15];
        n_ += 8;
        return *this;
    }
    // printf "%X"
    RecLine& hex(uint32_t v) {
        char d[8];
        int k = 0;
        do {
            d[k++] = kHex[v & 15];
            v >>= 4;
        } while (v != 0);
        room(8);
        while (k > 0) buf_[n_++] = d[--k];
        return *this;
    }
    // printf "%u"
    RecLine& udec(uint32_t v) {
        char d[10];
        int k = 0;
        do {
            d[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        room(10);
        while (k > 0) buf_[n_++] = d[--k];
        return *this;
    }
    // printf "%d"
    RecLine& dec(int v) {
        if (v < 0) {
            chr('-');
            return udec(0u - static_cast<uint32_t>(v));
        }
        return udec(static_cast<uint32_t>(v));
    }
    // Writes what is left.
    void end() { flush(); }

  private:
    static constexpr char kHex[] = "0123456789ABCDEF";
    void room(size_t k) {
        if (sizeof buf_ - n_ < k) flush();
    }
    void flush() {
        if (n_ > 0) out_.write(std::string_view(buf_, n_));
        n_ = 0;
    }
    TextOut& out_;
    char buf_[512];
    size_t n_ = 0;
};

}  // namespace kit
