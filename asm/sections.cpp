// The section list: keyed list 1001 of AsmSection records.
#include <cstring>
#include <memory>

#include "asm/asm.h"
#include "util/klist.h"

namespace kasm {

// Walks, searches, extends and frees the keyed list of sections. A walk is a rewind followed by
// next calls until null. Its position lives with the list, so a search or a clearing of marks
// restarts it under any walk still going on.
void Assembler::asm_sections_rewind() { kit::klist_rewind(sections_, kSectionList); }

AsmSection* Assembler::asm_sections_next() {
    return static_cast<AsmSection*>(kit::klist_next(sections_, kSectionList));
}

// Returns null for a null or empty name, and does not look for a duplicate; asm_section_find
// searches first and comes here on a miss.
AsmSection* Assembler::asm_section_add(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    auto s = std::make_unique<AsmSection>();
    std::strncpy(s->name, name, sizeof s->name - 1);
    s->name[sizeof s->name - 1] = '\0';
    kit::klist_append(sections_, kSectionList)->data = s.get();  // owned by the list from here
    return s.release();
}

AsmSection* Assembler::asm_section_find(const char* name, bool create) {
    asm_sections_rewind();
    while (AsmSection* s = asm_sections_next())
        if (std::strcmp(s->name, name) == 0) return s;
    return create ? asm_section_add(name) : nullptr;
}

void Assembler::asm_sections_clear_marks() {
    asm_sections_rewind();
    while (AsmSection* s = asm_sections_next()) s->mark = 0;
}

void Assembler::asm_sections_free() { kit::klist_free(sections_, kSectionList); }

}  // namespace kasm
