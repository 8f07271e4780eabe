/*
 * Loads, saves and backs up a document's bytes, and decides from file times and contents whether
 * closing it needs a question. DocumentFile carries the state: its paths, and the times that the
 * functions here read back from disk after a write. A backup dated the same as the file means
 * nothing was written since; a later file is compared byte for byte. edit_prepare_document must
 * come first, since the others work on the path it fills in, and many do nothing while backup_path
 * is empty. edit_close_question words the choice that edit_go_back carries out.
 */
#include "ide/doc_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <system_error>

#include "ide/paths.h"
#include "util/atomic_file.h"
#include "util/input_file.h"

namespace ide {

namespace fs = std::filesystem;

std::string backup_path_for(std::string_view path) {
    std::string dir = kit::path_dir_name(path);
    // A folder that already ends in '/', such as the root, gets no second one.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "~" + kit::path_file_name(path) + "~";
}

OpenProblem edit_prepare_document(DocumentFile& doc, std::string_view path, bool must_exist) {
    doc.path = canonical_path(path);
    doc.file_name = kit::path_file_name(doc.path);
    doc.type = ide_doc_type(doc.file_name);
    doc.read_only = false;
    struct stat st;
    // With must_exist false a missing file is no error: path, name and type are already filled in
    // and the document stays writable.
    if (::stat(doc.path.c_str(), &st) != 0)
        return must_exist ? OpenProblem::Missing : OpenProblem::None;
    if (::access(doc.path.c_str(), R_OK) != 0) return OpenProblem::NoRead;
    // Both tests are needed: access() grants a superuser writing even to a file of mode 0444,
    // where 0444 & 0222 is 0 and the document is still marked read-only.
    doc.read_only = (st.st_mode & 0222) == 0 || ::access(doc.path.c_str(), W_OK) != 0;
    return OpenProblem::None;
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
    // Read into a local string first, so a failed read leaves the caller's bytes untouched.
    std::string data;
    if (!kit::read_input(path, &data)) return false;
    bytes = std::move(data);
    return true;
}

bool write_bytes(FILE* f, std::string_view bytes) {
    bool ok = true;
    // Pieces of 0x20000 (131072) bytes: 300000 bytes go out as 131072, 131072 and 37856. A short
    // write ends the loop with false; empty input writes nothing and succeeds.
    for (std::size_t at = 0; ok && at < bytes.size(); at += 0x20000) {
        std::size_t piece = std::min<std::size_t>(0x20000, bytes.size() - at);
        ok = std::fwrite(bytes.data() + at, 1, piece, f) == piece;
    }
    return ok;
}

// Through a temporary beside the file: a failed save leaves the old file whole, and the file's
// mode and links are kept. A folder that refuses the temporary gets the file written in place,
// its old contents kept in a backup until the new ones are complete.
bool write_all(const std::string& path, std::string_view bytes, SaveReport* report = nullptr) {
    kit::AtomicFile file;
    const bool opened = file.open(path, "~ed", kit::AtomicFile::FolderRefused::kWriteInPlace);
    // The && chain commits only after every byte was written, so a short write never reaches
    // commit().
    const bool ok = opened && write_bytes(file.file(), bytes) && file.commit();
    if (report != nullptr) {
        report->folder_refused = file.folder_refused();
        report->in_place = file.in_place();
        report->restored = !ok && file.in_place() && !file.damaged();
        report->backup = file.backup_path();
    }
    return ok;
}

std::optional<FileTime> time_of(const std::string& path) {
    FileTime t;
    if (!edit_file_write_time(path, t)) return std::nullopt;
    return t;
}

}  // namespace

bool edit_backup_collides(const DocumentFile& doc) {
    std::error_code ec;
    // Derived from doc.path, because doc.backup_path is not yet set when a caller asks whether the
    // name can be used.
    const std::string backup = backup_path_for(doc.path);
    if (!fs::exists(backup, ec)) return false;
    // a leftover that holds the file's own bytes keeps nothing the file does not
    std::string a, b;
    // If either file cannot be read, equality is unproven and the name counts as taken.
    return !(read_all(backup, a) && read_all(doc.path, b) && a == b);
}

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
        // edit_file_differs_from_backup sees only a file that is later than its backup. If both
        // read 10:00:00.000005, the file is moved to .000006, and the time is read again because
        // the stored value may be rounded.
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
        // Writing gave the backup the current time. Giving it the file's own time makes the two
        // equal, which edit_file_differs_from_backup takes as unchanged without reading either
        // file.
        fs::last_write_time(doc.backup_path, *t, ec);
    }
    doc.backup_time = time_of(doc.backup_path);
}

bool edit_save_backup(DocumentFile& doc, std::string_view bytes) {
    if (doc.backup_path.empty() || !write_all(doc.backup_path, bytes)) return false;
    doc.backup_time = time_of(doc.backup_path);
    return true;
}

// The counterpart of the equal times set by edit_make_backup: the file now reads as later, so its
// bytes do get compared with the backup's. If the backup cannot be dated or read, backup_time ends
// up empty.
void edit_backup_older_than_file(DocumentFile& doc) {
    auto f = time_of(doc.path);
    if (!f) return;
    std::error_code ec;
    fs::last_write_time(doc.backup_path, *f - std::chrono::milliseconds(1), ec);
    doc.backup_time = time_of(doc.backup_path);
}

int edit_restore_backup(DocumentFile& doc) {
    if (doc.backup_path.empty()) return 0;
    std::string bytes;
    if (!read_all(doc.backup_path, bytes)) return 0;
    if (!write_all(doc.path, bytes)) return 0;
    // The write above dated the file now. Putting back the recorded time keeps restored contents
    // from looking like a newer version.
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

namespace {

// The first free aside name of the document's backup; `take` claims it (true) or reports that
// the name was taken meanwhile (false, errno EEXIST) or that it failed.
std::string take_aside_name(const DocumentFile& doc,
                            const std::function<bool(const std::string&)>& take) {
    const std::string base = backup_path_for(doc.path);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = base + std::to_string(n);
        struct stat st;
        // lstat also sees a dangling symbolic link as a taken name. Any error other than ENOENT
        // leaves the name in doubt, so it is passed over as well.
        if (::lstat(name.c_str(), &st) == 0 || errno != ENOENT) continue;
        if (take(name)) return name;
        // EEXIST means another file got the name first, so the next number is tried. Any other
        // failure would probably repeat for every number, so the search ends with an empty name.
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

std::string edit_free_aside_name(const DocumentFile& doc) {
    return take_aside_name(doc, [](const std::string&) { return true; });
}

std::string edit_set_backup_aside(const DocumentFile& doc) {
    if (doc.backup_path.empty()) return {};
    std::error_code ec;
    if (!fs::exists(doc.backup_path, ec)) return {};
    return take_aside_name(doc, [&](const std::string& name) {
        // a hard link never replaces a file that appeared under the name meanwhile
        if (::link(doc.backup_path.c_str(), name.c_str()) == 0)
            return ::unlink(doc.backup_path.c_str()) == 0 || errno == ENOENT;
        if (errno == EEXIST) return false;
        std::error_code rc;
        fs::rename(doc.backup_path, name, rc);
        // take_aside_name decides by errno whether to go on, so the error code of the rename has
        // to be placed there.
        if (rc) errno = rc.value();
        return !rc;
    });
}

int edit_changed_outside(const DocumentFile& doc) {
    if (doc.backup_path.empty()) return 0;
    auto t = time_of(doc.path);
    if (!t || !doc.seen_time) return 0;
    // Only a later time counts. A missing file, or one dated the same or earlier, gives 0.
    return *t > *doc.seen_time ? 1 : 0;
}

bool edit_file_differs_from_backup(const DocumentFile& doc) {
    if (doc.backup_path.empty()) return false;
    auto b = time_of(doc.backup_path);
    auto f = time_of(doc.path);
    if (!b || !f || *f <= *b) return false;
    // a build of the text as saved wrote the same bytes again
    std::error_code ec1, ec2;
    // Differing sizes settle it without reading the contents. The error codes are tested too,
    // because a failed file_size returns the same value for both files and would pass as equal; in
    // doubt the answer is "differs".
    if (fs::file_size(doc.path, ec1) != fs::file_size(doc.backup_path, ec2) || ec1 || ec2)
        return true;
    std::string file, backup;
    if (!read_all(doc.path, file) || !read_all(doc.backup_path, backup)) return true;
    return file != backup;
}

int edit_needs_save_prompt(const DocumentFile& doc, bool modified) {
    // A writable document left without a backup (its name was taken) still asks about changes.
    if (doc.backup_path.empty()) return (!doc.read_only && modified) ? 1 : 0;
    if (modified) return 1;
    // another program removed the file: the window holds its only copy
    std::error_code ec;
    // exists() also returns false when the check itself fails, so ec must be clear before the file
    // is taken as gone.
    if (!fs::exists(doc.path, ec) && !ec) return 1;
    return edit_file_differs_from_backup(doc) ? 1 : 0;
}

namespace {

std::tm local_tm(FileTime t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(t)));
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    return tm;
}

}  // namespace

std::string edit_clock_text(FileTime t, FileTime now) {
    const std::tm a = local_tm(t), b = local_tm(now);
    char buf[32];
    // The day of the year alone would match the same date in another year, so the year is compared
    // too.
    const bool same_day = a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
    std::strftime(buf, sizeof buf, same_day ? "%H:%M" : "%Y-%m-%d %H:%M", &a);
    return buf;
}

// Meant for a document for which edit_needs_save_prompt gave 1: the last branch reports unsaved
// changes without testing `modified` again.
CloseQuestion edit_close_question(const DocumentFile& doc, bool modified, FileTime now,
                                  std::string_view build_name) {
    CloseQuestion q;
    const std::string name = "'" + doc.file_name + "'";
    const std::string build(build_name);
    std::error_code ec;
    // Returns before back_label is set, so a vanished file offers only saving again or cancelling.
    if (!fs::exists(doc.path, ec) && !ec) {
        q.text = name + " is no longer on disk: another program removed or renamed it.";
        q.keep_label = "Save the text you see into " + name + " again";
        return q;
    }
    const bool built = edit_file_differs_from_backup(doc);
    auto b = time_of(doc.backup_path);
    auto f = time_of(doc.path);
    std::string version;
    switch (doc.backup_holds) {
        case DocumentFile::Holds::Saved:
            version = "the version you saved" + (b ? " at " + edit_clock_text(*b, now) : "");
            break;
        case DocumentFile::Holds::Opened:
            version = "the file as you opened it";
            break;
        case DocumentFile::Holds::BeforeReload:
            version = "your text from before the reload";
            break;
    }
    // going back needs a backup to keep the newer text in, and a version worth going back to:
    // never the empty file of a document the user has not saved
    const auto size = b ? fs::file_size(doc.backup_path, ec) : 0;
    // A backup of 0 bytes that holds the file as opened gives false, and back_label stays empty. A
    // 0-byte backup from an explicit Save still gives true, since that emptiness was the user's
    // choice.
    const bool back = b && !ec && !(size == 0 && doc.backup_holds == DocumentFile::Holds::Opened);
    const std::string at = f ? " at " + edit_clock_text(*f, now) : "";
    if (built && !modified) {
        q.text =
            name + " was written by " + build + at + (back ? " and is not " + version : "") + ".";
        q.keep_label = "Keep it as " + build + " wrote it (the text you see)";
    } else if (built) {
        q.text = name + " has changes that are not saved since " + build + " wrote it" + at + ".";
        q.keep_label = "Save the text you see into " + name;
    } else {
        q.text = name + " has changes that are not saved.";
        q.keep_label = "Save the text you see into " + name;
    }
    if (!back) return q;
    const std::string kept = "'" + kit::path_file_name(doc.backup_path) + "'";
    q.back_label = built ? "Go back to " + version + "; the newer text goes to " + kept
                         : "Don't save: keep " + version + "; your changes go to " + kept;
    return q;
}

bool edit_go_back(DocumentFile& doc, std::string_view newest) {
    if (doc.backup_path.empty()) return false;
    std::string back, file;
    if (!read_all(doc.backup_path, back)) return false;
    // Both old contents are read before anything is written: the backup is about to be
    // overwritten, and the file's bytes are needed to undo the first write if the second fails.
    const bool have_file = read_all(doc.path, file);
    if (!write_all(doc.path, back)) return false;
    if (newest != back && !write_all(doc.backup_path, newest)) {
        // the newer text has nowhere to go: the file keeps it
        if (have_file) write_all(doc.path, file);
        return false;
    }
    // Uses the time recorded earlier, since writing the newer text has just changed the backup's
    // time on disk.
    if (doc.backup_time) {
        std::error_code ec;
        fs::last_write_time(doc.path, *doc.backup_time, ec);
    }
    doc.file_time = time_of(doc.path);
    doc.seen_time = doc.file_time;
    // When the texts differ, the backup is now where the newer one is kept and must outlive the
    // document. When they are equal it holds nothing extra.
    doc.keep_backup = newest != back;
    return true;
}

}  // namespace ide
