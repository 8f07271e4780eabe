/*
 * Wraps another dialog provider and repeats its Save dialog until the chosen name is free, the
 * user cancels or a refused name comes again. open_elsewhere decides by asking open_ for the
 * current paths on each try, so nothing is refused until set_open_files has been called.
 */
#include "ide/save_guard.h"

#include "ide/paths.h"

namespace ide {

namespace {

bool same_spelling(const std::string& a, const std::string& b) {
    return kit::path_compare(canonical_path(a).c_str(), canonical_path(b).c_str()) == 0;
}

}  // namespace

std::string SaveGuardDialogs::open_elsewhere(const std::string& path,
                                             const std::string& own) const {
    if (!open_ || path.empty()) return {};
    if (!own.empty() && same_path(path, own)) return {};
    for (const std::string& p : open_())
        if (!p.empty() && same_path(p, path)) return p;
    return {};
}

std::optional<std::string> SaveGuardDialogs::file_dialog(const plat::FileDialogRequest& request) {
    if (request.kind != plat::FileDialogRequest::Save) return inner_.file_dialog(request);
    plat::FileDialogRequest r = request;
    std::string refused;
    for (;;) {
        std::optional<std::string> chosen = inner_.file_dialog(r);
        if (!chosen) return chosen;
        // Tested against the original request, not r: r.initial_path becomes the refused name
        // below and would then count as the asker's own file.
        const std::string held = open_elsewhere(*chosen, request.initial_path);
        if (held.empty()) return chosen;
        // the same name again after the refusal: the save is given up
        if (*chosen == refused) return std::nullopt;
        refused = *chosen;
        // The box names the held path only when it was reached under another spelling, such as a
        // link.
        const std::string as = same_spelling(held, *chosen) ? "" : " as '" + held + "'";
        inner_.message_box(title_,
                           "'" + *chosen + "' is open in another window" + as +
                               "; choose another name or close that window first",
                           plat::BoxIcon::Warning, plat::BoxButtons::Ok);
        r.initial_path = *chosen;
    }
}

}  // namespace ide
