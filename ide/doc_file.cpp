#include "ide/doc_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "ide/paths.h"
#include "util/atomic_file.h"
#include "util/input_file.h"

namespace ide {

namespace fs = std::filesystem;

std::string backup_path_for(std::string_view path) {
    std::string dir = dir_part(path);
    std::string name = file_part(path);
    return (dir.empty() ? std::string() : dir + "/") + "~" + name + "~";
}

OpenProblem edit_prepare_document(DocumentFile& doc, std::string_view path, bool must_exist) {
    doc.path = canonical_path(path);
    doc.file_name = file_part(doc.path);
    doc.type = ide_doc_type(doc.file_name);
    doc.read_only = false;
    struct stat st;
    if (::stat(doc.path.c_str(), &st) != 0)
        return must_exist ? OpenProblem::Missing : OpenProblem::None;
    if (::access(doc.path.c_str(), R_OK) != 0) return OpenProblem::NoRead;
    doc.read_only = (st.st_mode & 0222) == 0 || ::access(doc.path.c_str(), W_OK) != 0;
    return OpenProblem::None;
}

bool edit_backup_collides(const DocumentFile& doc) {
    std::error_code ec;
    return fs::exists(backup_path_for(doc.path), ec);
}

bool edit_file_write_time(const std::string& path, FileTime& out) {
    std::error_code ec;
    FileTime t = fs::last_write_time(path, ec);
    if (ec) return false;
    out = t;
    return true;
}

namespace {

bool read_all(const std::string& path, std::string& bytes) {
    std::string data;
    if (!kit::read_input(path, &data)) return false;
    bytes = std::move(data);
    return true;
}

bool write_bytes(FILE* f, std::string_view bytes) {
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size(); at += 0x20000) {
        std::size_t piece = std::min<std::size_t>(0x20000, bytes.size() - at);
        ok = std::fwrite(bytes.data() + at, 1, piece, f) == piece;
    }
    return ok;
}

// The whole file rewritten through its own name; *opened says whether it was touched.
bool write_in_place(const std::string& path, std::string_view bytes, bool* opened) {
    FILE* f = std::fopen(path.c_str(), "wb");
    *opened = f != nullptr;
    if (f == nullptr) return false;
    bool ok = write_bytes(f, bytes);
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Through a temporary beside the file: a failed save leaves the old file whole, and the file's
// mode and links are kept. A folder that refuses the temporary gets the file written in place.
bool write_all(const std::string& path, std::string_view bytes, SaveReport* report = nullptr) {
    kit::AtomicFile file;
    if (!file.open(path, "~ed")) {
        if (errno != EACCES && errno != EPERM && errno != EROFS) return false;
        if (report != nullptr) report->folder_refused = true;
        std::string old;
        if (!kit::read_input(path, &old)) return false;
        bool opened = false;
        if (write_in_place(path, bytes, &opened)) {
            if (report != nullptr) report->in_place = true;
            return true;
        }
        if (!opened) return false;  // the file is write protected too, and untouched
        const bool restored = write_in_place(path, old, &opened);
        if (report != nullptr) {
            report->in_place = true;
            report->restored = restored;
        }
        return false;
    }
    if (!write_bytes(file.file(), bytes)) return false;
    return file.commit();
}

std::optional<FileTime> time_of(const std::string& path) {
    FileTime t;
    if (!edit_file_write_time(path, t)) return std::nullopt;
    return t;
}

}  // namespace

bool edit_load_file(DocumentFile& doc, std::string& bytes) {
    if (!read_all(doc.path, bytes)) return false;
    doc.file_time = time_of(doc.path);
    doc.seen_time = doc.file_time;
    return true;
}

bool edit_save_file(DocumentFile& doc, std::string_view bytes, SaveReport* report) {
    if (report != nullptr) *report = SaveReport{};
    if (!write_all(doc.path, bytes, report)) return false;
    auto t = time_of(doc.path);
    // A write within the clock tick of the last backup refresh must still read as later.
    if (t && !doc.backup_path.empty()) {
        if (auto b = time_of(doc.backup_path); b && *t <= *b) {
            std::error_code ec;
            fs::last_write_time(doc.path, *b + std::chrono::microseconds(1), ec);
            t = time_of(doc.path);
        }
    }
    doc.file_time = t;
    doc.backup_time = t;
    doc.seen_time = t;
    return true;
}

void edit_make_backup(DocumentFile& doc) {
    if (doc.backup_path.empty()) return;
    std::string bytes;
    if (!read_all(doc.path, bytes)) return;
    if (!write_all(doc.backup_path, bytes)) return;
    if (auto t = time_of(doc.path)) {
        std::error_code ec;
        fs::last_write_time(doc.backup_path, *t, ec);
    }
    doc.backup_time = time_of(doc.backup_path);
}

int edit_restore_backup(DocumentFile& doc) {
    if (doc.backup_path.empty()) return 0;
    std::string bytes;
    if (!read_all(doc.backup_path, bytes)) return 0;
    if (!write_all(doc.path, bytes)) return 0;
    if (doc.backup_time) {
        std::error_code ec;
        fs::last_write_time(doc.path, *doc.backup_time, ec);
    }
    doc.file_time = time_of(doc.path);
    doc.seen_time = doc.file_time;
    return 1;
}

void edit_remove_backup(const DocumentFile& doc) {
    if (doc.backup_path.empty()) return;
    std::error_code ec;
    fs::remove(doc.backup_path, ec);
}

int edit_changed_outside(const DocumentFile& doc) {
    if (doc.backup_path.empty()) return 0;
    auto t = time_of(doc.path);
    if (!t || !doc.seen_time) return 0;
    return *t > *doc.seen_time ? 1 : 0;
}

int edit_needs_save_prompt(const DocumentFile& doc, bool modified) {
    // A writable document left without a backup (its name was taken) still asks about changes.
    if (doc.backup_path.empty()) return (!doc.read_only && modified) ? 1 : 0;
    if (modified) return 1;
    auto b = time_of(doc.backup_path);
    if (!b || !doc.file_time) return 0;
    return *b < *doc.file_time ? 1 : 0;
}

}  // namespace ide
