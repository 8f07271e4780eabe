// Relocation patching, link-time rewriting of records, and SY to SX translation.
#include "toolchain/linker/linker.h"
#include "util/debugrec.h"
#include "util/objrec.h"
#include "util/paging.h"

namespace trl {

namespace {

// Wraps to 32 bits for the "%X" formats and record fields, so -2 prints as FFFFFFFE.
unsigned u32(int64_t v) { return static_cast<unsigned>(v); }

// The text after "<tag>:<segment>:" when `line` is a record of `tag` for `seg`.
bool record_of(const std::string& line, std::string_view tag, const TrlSegment& seg,
               std::string_view& rest) {
    if (line.size() < tag.size() + 1 || line.compare(0, tag.size(), tag) != 0 ||
        line[tag.size()] != ':')
        return false;
    std::string_view t = std::string_view(line).substr(tag.size() + 1);
    // The name must end at a delimiter, after which that one character is dropped as well. A line
    // ending right after the name leaves `rest` empty.
    if (!segment_field_matches(t, seg.name)) return false;
    t.remove_prefix(seg.name.size());
    rest = t.empty() ? t : t.substr(1);
    return true;
}

// A short branch's displacement byte counts from the end of the instruction: -128..127.
bool branch_out_of_range(char kind, char size, int64_t v) {
    return kind == 'P' && size == 'B' && (v < -128 || v > 127);
}

int64_t mask(int64_t v, int size) {
    if (size == 1) return v & 0xFF;
    if (size == 2) return v & 0xFFFF;
    return v & 0xFFFFFFFFLL;
}

}  // namespace

// Splits an address into page and offset as the chosen paging demands. On failure both stay 0 and
// the negative code is returned, so a caller can tell that from a real page 0.
int Linker::trl_translate(int64_t address, int* page, int* offset) const {
    *page = 0;
    *offset = 0;
    uint8_t p = 0;
    uint16_t o = 0;
    int rc = kit::sim_page_split(paging_, static_cast<uint32_t>(address), &p, &o);
    if (rc == 0 && paging_ == kit::kPagingLinear) {
        // Linear translation keeps the address: the page is its upper byte.
        p = static_cast<uint8_t>((address >> 16) & 0xFF);
        o = static_cast<uint16_t>(address & 0xFFFF);
    }
    if (rc == 0) {
        *page = p;
        *offset = o;
    }
    return rc;
}

int64_t Linker::near_page(int64_t address) const {
    // The page of a call into a segment that is not far: where the address lies in a window
    // of the translation, that window's page; elsewhere the page does not matter, and it is 0.
    int page = 0, offset = 0;
    return trl_translate(address, &page, &offset) < 0 ? 0 : page;
}

// Patches one big-endian field at `position` and returns the full value before it is cut to the
// field's width. What the field held is added as a signed addend, so a record must be applied just
// once. The caller has to make sure the field lies inside the buffer. A bad size or kind is
// reported and returns 0 with the buffer unchanged.
int64_t Linker::insval(uint8_t* buffer, int64_t position, int64_t base, int64_t target, char kind,
                       char size, bool* truncated) {
    *truncated = false;
    int n = 0;
    switch (size) {
        case 'B':
            n = 1;
            break;
        case 'W':
            n = 2;
            break;
        case 'L':
            n = 4;
            break;
        default:
            trl_diag(1, "Internal: Invalid size( insval )");
            return 0;
    }
    int64_t d = 0;
    switch (kind) {
        case 'O':
        case 'F':
        case 'A':
            d = target;
            break;
        case 'P': {
            int64_t t = target, b = base;
            // When base and target share a 64K page, or the base is in the lowest one, the
            // distance is taken between their low 16 bits. With base 0x8000, position 0x10 and
            // target 0x18100 the result is 0x8100 - 0x10 - 0x8000 = 0xF0, not 0x100F0.
            if ((kit::txt_equal_nocase(common_type_, "O12") && t < 0x10000) || b < 0x10000 ||
                (t >> 16) == (b >> 16)) {
                t &= 0xFFFF;
                b &= 0xFFFF;
            }
            d = t - position - b;
            break;
        }
        default:
            trl_diag(1, "unsupported relocation kind '%c'", kind);
            return 0;
    }
    uint8_t* f = buffer + position;
    int64_t e = 0;
    if (n == 1)
        e = static_cast<int8_t>(f[0]);
    else if (n == 2)
        e = static_cast<int16_t>(f[0] << 8 | f[1]);
    else
        e = static_cast<int32_t>(uint32_t{f[0]} << 24 | uint32_t{f[1]} << 16 | uint32_t{f[2]} << 8 |
                                 f[3]);
    // The test looks at the distance or address before the addend. The range admits signed and
    // unsigned readings alike: for a byte, 200 and -100 pass and 300 does not. Four-byte fields
    // are not tested.
    if (n == 1) *truncated = d < -256 || d > 255;
    if (n == 2) *truncated = d < -65536 || d > 65535;
    // A page number replaces the field outright, while the other kinds add to its old contents: a
    // target of 0x1200 over a stored 0004 gives 0x1204.
    const int64_t v = kind == 'F' ? target : d + e;
    // The highest byte goes first: a 'W' value of 0x1234 is stored as 12 34. Bits above the field
    // are dropped, even when `truncated` was set.
    for (int i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
    return v;
}

// Applies the local (RL) and then the global (RG) records of one segment to its code in `buffer`,
// which is to run at `base`. Unreadable records are reported and skipped. `map` may be null; the
// reference lists also need verbose_, but truncation notes are written to any map given.
int Linker::trl_relocate_segment(const TrlModuleFile& linkout, std::string* map, TrlSegment& seg,
                                 std::vector<uint8_t>& buffer, int64_t base) {
    seg.truncations = 0;
    const char* rule = "\n---------------------------";
    bool first = true;
    for (uint32_t k : trl_records(linkout.lines, "RL", seg.name)) {
        std::string_view rest;
        if (!record_of(linkout.lines[k], "RL", seg, rest)) continue;
        RlRecord r;
        if (!trl_parse_rl(r, rest)) {
            trl_diag(1, "unreadable relocation command '%s'", rest);
            continue;
        }
        // Widened to 64 bits first, since offset FFFFFFFF plus 4 would wrap to 3 and pass. In a
        // 16-byte buffer a 'W' at 14 is accepted and one at 15 is not.
        if (int64_t{r.offset} + r.size > static_cast<int64_t>(buffer.size())) {
            trl_diag(1, "unreadable relocation command '%s' of module '%s' (line %d)", rest,
                     r.module, r.line);
            continue;
        }
        TrlSegment* ts = segment_named(r.target_segment);
        if (!ts) {
            trl_diag(1, "non-existing segment '%s' in module '%s' (line %d)", r.target_segment,
                     r.module, r.line);
            // Unlike an unreadable record, an unknown target segment ends the whole call, leaving
            // the fields patched so far as they are.
            return -1;
        }
        int64_t target = ts->ref + r.target_offset;
        // In a segment that is not far, just the page kind needs translating; the other kinds use
        // the plain address.
        if (!ts->far && r.kind == 'F') target = near_page(target);
        if (ts->far) {
            int page = 0, off = 0;
            if (trl_translate(ts->base + r.target_offset, &page, &off) < 0) {
                trl_diag(1, "unsupported translation, NATIVE assumed");
                err_.printf("base at %8.8X, \n", u32(ts->ref + r.target_offset));
                page = 0;
                off = 0x8000;
            }
            // For a far target, 'P' keeps the unsplit address so that insval can measure a
            // distance, 'F' takes the page, and the remaining kinds take the offset within the
            // page. The translation starts from base, but the branch address from ref.
            target = r.kind == 'P' ? ts->ref + r.target_offset : r.kind == 'F' ? page : off;
        }
        bool trunc = false;
        int64_t v = insval(buffer.data(), r.offset, base, target, r.kind, r.size_letter, &trunc);
        if (branch_out_of_range(r.kind, r.size_letter, v)) {
            trl_diag(1,
                     "branch out of range (%d) in module '%s', segment '%s' (line %d): to "
                     "segment '%s' offset %X",
                     static_cast<int>(v), r.module, seg.name, r.line, ts->name, r.target_offset);
            // The branch error already covers this reference, so the truncation warning would
            // report it twice.
            trunc = false;
        }
        if (map && verbose_) {
            if (first) {
                *map += rule;
                *map += kit::format("\n\nSTATIC REFERENCES FROM SEGMENT '%s':", seg.name.c_str());
                first = false;
            }
            *map +=
                kit::format("\n  From %8.8X To %8.8X ('%s') Type '%c', Size '%c', Operand: %8.8X",
                            u32(base + r.offset), u32(ts->ref + r.target_offset), ts->name.c_str(),
                            r.kind, r.size_letter, u32(mask(v, r.size)));
        }
        if (trunc) {
            // The message appears for the first truncation and the counter keeps going. The global
            // loop below shares the counter, so a segment that warned here gives no second warning
            // there.
            if (seg.truncations++ == 0)
                trl_diag(0,
                         "At least one local symbol reference is truncated (no more truncations "
                         "reported for this segment, check the map-file)");
            if (map)
                *map += kit::format("\nReference at line: %d, module:%s, truncated from %8.8lX \n",
                                    r.line, r.module.c_str(), static_cast<unsigned long>(u32(v)));
        }
    }
    // Reset so that the global references get a heading of their own in the map.
    first = true;
    for (uint32_t k : trl_records(linkout.lines, "RG", seg.name)) {
        std::string_view rest;
        if (!record_of(linkout.lines[k], "RG", seg, rest)) continue;
        RgRecord r;
        if (!trl_parse_rg(r, rest)) {
            trl_diag(1, "unreadable relocation command '%s'", rest);
            continue;
        }
        if (int64_t{r.offset} + r.size > static_cast<int64_t>(buffer.size())) {
            trl_diag(1, "unreadable relocation command '%s' of module '%s' (line %d)", rest,
                     r.module, r.line);
            continue;
        }
        TrlSymbol* s = trl_defined_symbol(r.symbol, false);
        if (!s) trl_diag(2, "no global found '%s'", r.symbol);
        const TrlSegment* ss = s->segment;
        const bool linker_defined = !ss;
        int64_t target = 0, shown = s->value;
        // Symbols without a segment come from the linker itself. Those and symbols in "abs" hold
        // final values, so neither a segment address nor a page split is applied.
        if (!ss || kit::txt_equal_nocase(ss->name, "abs")) {
            target = s->value;
        } else if (!ss->far) {
            // `shown` is the address for the map. It is kept apart because `target` may become a
            // page number on the next line.
            target = shown = ss->ref + s->value;
            if (r.kind == 'F') target = near_page(target);
        } else {
            shown = ss->ref + s->value;
            int page = 0, off = 0;
            if (trl_translate(ss->base + s->value, &page, &off) < 0) {
                trl_diag(1, "unsupported translation, NATIVE assumed");
                err_.printf("%s, %s at %8.8X\n", s->name.c_str(), ss->name.c_str(), u32(ss->ref));
                page = 0;
                off = 0x8000;
            }
            target = r.kind == 'P' ? ss->base + s->value : r.kind == 'F' ? page : off;
        }
        bool trunc = false;
        int64_t v = insval(buffer.data(), r.offset, base, target, r.kind, r.size_letter, &trunc);
        if (branch_out_of_range(r.kind, r.size_letter, v)) {
            trl_diag(1,
                     "branch out of range (%d) in module '%s', segment '%s' (line %d): to "
                     "symbol '%s'",
                     static_cast<int>(v), r.module, seg.name, r.line, s->name);
            trunc = false;
        }
        if (map && verbose_) {
            if (first) {
                *map += rule;
                *map += kit::format("\n\nGLOBAL REFERENCES FROM SEGMENT '%s':", seg.name.c_str());
                first = false;
            }
            if (linker_defined)
                *map += kit::format(
                    "\n'%s'(=%8.8X,linker defined) from %8.8X Type '%c', Size '%c', "
                    "Operand: %8.8X",
                    s->name.c_str(), u32(s->value), u32(base + r.offset), r.kind, r.size_letter,
                    u32(mask(v, r.size)));
            else
                *map +=
                    kit::format("\n   '%s'(=%8.8X) from %8.8X Type '%c', Size '%c', Operand: %8.8X",
                                s->name.c_str(), u32(shown), u32(base + r.offset), r.kind,
                                r.size_letter, u32(mask(v, r.size)));
        }
        if (trunc) {
            // The short circuit keeps linker-defined symbols out of the count and gives no warning
            // for them; they get a note in the map alone.
            if (!linker_defined && seg.truncations++ == 0)
                trl_diag(0,
                         "At least one global symbol reference is truncated (no more truncations "
                         "reported for this segment, check the list file)");
            if (map) {
                if (linker_defined)
                    *map += kit::format("\nTruncated from %8.8X to %8.8X\n", u32(v),
                                        u32(mask(v, r.size)));
                else
                    *map +=
                        kit::format("\nReference at line: %d, truncated from %8.8lX to %8.8lX\n",
                                    r.line, static_cast<unsigned long>(u32(v)),
                                    static_cast<unsigned long>(u32(mask(v, r.size))));
            }
        }
    }
    return 1;
}

// Copies the relocation records of one part to `out`, moved to where the part lies in the joined
// segment. mf.part_offsets must be filled first, since local targets are shifted by it. With the
// part at 0x100, offset 0x1A becomes 0x11A; if this file's share of the target segment starts at
// 0x20, target 0x40 becomes 0x60. Unreadable records are reported and left out.
void Linker::trl_rewrite_relocs(const TrlModuleFile& mf, const TrlSegmentPart& part,
                                std::string& out) {
    const TrlSegment& seg = *part.segment;
    for (uint32_t k : trl_records(mf.lines, "RL", seg.name)) {
        std::string_view rest;
        if (!record_of(mf.lines[k], "RL", seg, rest)) continue;
        RlRecord r;
        if (!trl_parse_rl(r, rest)) {
            trl_record_diag(mf, mf.lines[k], "unreadable relocation command '%s'", rest);
            continue;
        }
        int64_t toff = r.target_offset;
        // A file with no entry for the target segment leaves the target offset as it was.
        if (auto it = mf.part_offsets.find(std::string(r.target_segment));
            it != mf.part_offsets.end())
            toff += it->second;
        StrOut o(out);
        kit::obj_write_rl(o, {.segment = seg.name,
                              .module = r.module,
                              .offset = u32(r.offset + part.offset),
                              .kind = r.kind,
                              .size = r.size_letter,
                              .target_offset = u32(toff),
                              .target_segment = r.target_segment,
                              .line = r.line});
    }
    // Global references shift the place to patch and nothing else: the target is a symbol name,
    // looked up when trl_relocate_segment runs.
    for (uint32_t k : trl_records(mf.lines, "RG", seg.name)) {
        std::string_view rest;
        if (!record_of(mf.lines[k], "RG", seg, rest)) continue;
        RgRecord r;
        if (!trl_parse_rg(r, rest)) {
            trl_record_diag(mf, mf.lines[k], "unreadable relocation command '%s'", rest);
            continue;
        }
        StrOut o(out);
        kit::obj_write_rg(o, {.segment = seg.name,
                              .module = r.module,
                              .offset = u32(r.offset + part.offset),
                              .kind = r.kind,
                              .size = r.size_letter,
                              .symbol = r.symbol,
                              .line = r.line});
    }
}

// Moves each global's value by the part's offset, so that it counts from the start of the joined
// segment: 0x10 in a part at 0x100 becomes 0x110.
void Linker::trl_rewrite_globals(const TrlModuleFile& mf, const TrlSegmentPart& part,
                                 std::string& out) {
    const TrlSegment& seg = *part.segment;
    for (uint32_t k : trl_records(mf.lines, "G", seg.name)) {
        std::string_view rest;
        if (!record_of(mf.lines[k], "G", seg, rest)) continue;
        GRecord r;
        if (!trl_parse_g(r, rest)) {
            // A load read the globals already and reported this one.
            if (!load_) trl_record_diag(mf, mf.lines[k], "unreadable global definition '%s'", rest);
            continue;
        }
        StrOut o(out);
        kit::obj_write_g(o, {.segment = seg.name,
                             .module = r.module,
                             .value = u32(r.value + part.offset),
                             .name = r.name});
    }
}

namespace {

// ':'-separated fields of a debug line, the last one taking the rest of the line.
std::vector<std::string_view> split_fields(std::string_view t, size_t count) {
    std::vector<std::string_view> f;
    while (f.size() + 1 < count) {
        size_t c = t.find(':');
        if (c == std::string_view::npos) return {};
        f.push_back(t.substr(0, c));
        t.remove_prefix(c + 1);
    }
    f.push_back(t);
    return f;
}

bool hex(std::string_view s, int64_t& v) { return trl_parse_digits(s, &v, 16) == 0; }

bool dec(std::string_view s, int& v) {
    while (!s.empty() && static_cast<signed char>(s.back()) <= 32) s.remove_suffix(1);
    int64_t x = 0;
    if (trl_parse_digits(s, &x, 10) < 0) return false;
    v = static_cast<int>(x);
    return true;
}

}  // namespace

// Writes the debug lines that belong to `seg`, with `offset` added to their addresses: as SX
// records when `absolute`, else as SY. Lines of another segment are passed over, so one call is
// needed per segment. Malformed lines are dropped without a message. Lines that carry no segment
// go through trl_copy_debug_types.
void Linker::trl_rewrite_debug(const std::vector<std::string>& lines, const TrlSegment& seg,
                               std::string& out, int64_t offset, bool absolute) {
    StrOut o(out);
    const kit::DbgForm form = absolute ? kit::DbgForm::SX : kit::DbgForm::SY;
    for (const std::string& line : lines) {
        // Fixed columns: the source letter is at 3 and the kind at 5, each followed by ':', and
        // the fields start at 7. The length test comes first so that these positions can be read.
        if (line.size() < 8 || line.compare(0, 3, "SY:") != 0 || line[4] != ':' || line[6] != ':')
            continue;
        const char src = line[3], kind = line[5];
        std::string_view body = std::string_view(line).substr(7);
        int64_t off = 0;
        int n = 0, col = 0;
        if ((src == 'C' || src == 'A') && (kind == 'F' || kind == 'E')) {
            auto f = split_fields(body, 5);  // mod:seg:name:off:n
            if (f.size() != 5 || f[1] != seg.name || !hex(f[3], off) || !dec(f[4], n)) continue;
            const uint32_t a = u32(off + offset);
            if (src == 'C') {
                const kit::DbgCFunc r{
                    .module = f[0], .segment = seg.name, .symbol = f[2], .address = a, .line = n};
                kind == 'F' ? kit::dbg_write_c_fstart(o, form, r)
                            : kit::dbg_write_c_fend(o, form, r);
            } else {
                const kit::DbgAsmFunc r{
                    .module = f[0], .segment = seg.name, .name = f[2], .address = a, .line = n};
                kind == 'F' ? kit::dbg_write_asm_fstart(o, form, r)
                            : kit::dbg_write_asm_fend(o, form, r);
            }
        } else if (src == 'A' && kind == 'X') {
            auto f = split_fields(body, 4);  // mod:line:seg:off
            if (f.size() != 4 || f[2] != seg.name || !dec(f[1], n) || !hex(f[3], off)) continue;
            kit::dbg_write_asm_line(
                o, form,
                {.module = f[0], .line = n, .segment = seg.name, .address = u32(off + offset)});
        } else if (src == 'C' && (kind == 'X' || kind == 'Z')) {
            auto f = split_fields(body, 5);  // mod:line:col:seg:off
            if (f.size() != 5 || f[3] != seg.name || !dec(f[1], n) || !dec(f[2], col) ||
                !hex(f[4], off))
                continue;
            const kit::DbgCPoint r{.module = f[0],
                                   .first = n,
                                   .second = col,
                                   .segment = seg.name,
                                   .address = u32(off + offset)};
            kind == 'X' ? kit::dbg_write_c_stmt(o, form, r) : kit::dbg_write_c_fexit(o, form, r);
        } else if (src == 'C' && kind == 'S' && line.size() > 9 && line[8] == ':') {
            const char cls = line[7];
            std::string_view t = std::string_view(line).substr(9);
            if (cls == 'S' || cls == 'f') {
                auto f = split_fields(t, 5);  // mod:seg:name:off:rest
                if (f.size() != 5 || f[1] != seg.name || !hex(f[3], off)) continue;
                // The newline travels with this last field, as the format below has none of its
                // own.
                const std::string rest = std::string(f[4]) + "\n";
                if (absolute)  // the load file's symbol lines carry no segment
                    o.printf("SX:C:S:%c:%.*s:%.*s:%8.8X:%s", cls, static_cast<int>(f[0].size()),
                             f[0].data(), static_cast<int>(f[2].size()), f[2].data(),
                             u32(off + offset), rest.c_str());
                else
                    kit::dbg_write_c_sym(o, form,
                                         {.kind = cls,
                                          .module = f[0],
                                          .segment = seg.name,
                                          .symbol = f[2],
                                          .value = u32(off + offset),
                                          .rest = rest});
            } else if (cls == 'G' && absolute) {
                // A 'G' line holds no address, so it is taken from the defined symbol: offset
                // 0x8000 and value 0x24 give 0x8024. This happens in the absolute form alone;
                // otherwise trl_copy_debug_types passes the line on.
                auto f = split_fields(t, 4);  // mod:name:sym:rest
                if (f.size() != 4) continue;
                const TrlSymbol* d = defined_.find(std::string(f[2]));
                // Comparing the symbol's segment by identity writes the line in the call for that
                // segment and skips it in calls for others. Undefined symbols get no line.
                if (!d || d->segment != &seg) continue;
                std::string mod(f[0]), nm(f[1]), sym(f[2]), rest(f[3]);
                o.printf("SX:C:S:G:%s:%s:%s:%8.8X:%s\n", mod.c_str(), nm.c_str(), sym.c_str(),
                         u32(offset + d->value), rest.c_str());
            }
        }
    }
}

// The counterpart of trl_rewrite_debug: copies module, type and symbol lines that have no address
// to move. It doesn't depend on a segment, so one call per set of lines is enough; repeating it
// per segment would duplicate them.
void Linker::trl_copy_debug_types(const std::vector<std::string>& lines, std::string& out,
                                  bool absolute) {
    bool continuation = false;
    for (const std::string& l : lines) {
        // Lines after a trailing '\' belong to the type record before them and are copied
        // unchanged whatever they start with. The run ends with the first line that has no '\' at
        // its end.
        if (continuation) {
            out += l;
            out += '\n';
            continuation = !l.empty() && l.back() == '\\';
            continue;
        }
        bool copy = false;
        if (l.rfind("SY:A:M", 0) == 0 || l.rfind("SY:C:M", 0) == 0) {
            copy = true;
        } else if (l.rfind("SY:C:T", 0) == 0) {
            copy = true;
            continuation = !l.empty() && l.back() == '\\';
        } else if (l.rfind("SY:C:S:", 0) == 0 && l.size() > 7) {
            const char cls = l[7];
            // Class 'G' is left out of the absolute form because trl_rewrite_debug writes it there
            // with its final address. The classes 'S' and 'f' are handled there in both forms.
            copy = cls == 'F' || cls == 'L' || (cls == 'G' && !absolute);
        }
        if (!copy) continue;
        if (absolute) {
            // Swaps the two-letter tag and appends the rest from index 2, so "SY:C:T" becomes
            // "SX:C:T".
            out += "SX";
            out.append(l, 2);
        } else {
            out += l;
        }
        out += '\n';
    }
}

}  // namespace trl
