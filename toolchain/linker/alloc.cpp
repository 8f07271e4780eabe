// Segment allocation: checks, placement by a script's groups and layout or by default groups,
// and the list of segments to emit.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "toolchain/linker/linker.h"

namespace trl {

// Places the segments and fills emit_, the list write_load_file() walks later. Memory blocks,
// layouts, group names and group members are checked first, then a script with both groups and a
// layout goes to allocate_script(), and all else to allocate_defaults(). The result is zero when
// no error was added, and only then does load() go on. Overlaps found here are warnings: they set
// overlap_ but leave the result alone. Segment sizes must be final before the call, because
// offsets and group sizes are summed from them.
int Linker::trl_allocate() {
    const int before = errors_;
    overlap_ = false;
    emit_.clear();
    const bool script = seen_group_ && seen_layout_;

    // Sorting by start lets the loop below compare each block with its neighbour only. A block
    // that starts exactly at the end of the one before it is accepted.
    std::stable_sort(
        memory_.begin(), memory_.end(),
        [](const TrlMemoryBlock& a, const TrlMemoryBlock& b) { return a.start < b.start; });
    for (size_t i = 1; i < memory_.size(); ++i)
        if (memory_[i].start < memory_[i - 1].end) {
            // The sort has lost the script's order, so min and max put the smaller line number
            // first in the message.
            trl_diag(0, "user defined memory images at lines %d and %d overlaps",
                     std::min(memory_[i].line, memory_[i - 1].line),
                     std::max(memory_[i].line, memory_[i - 1].line));
            overlap_ = true;
        }

    // One half of a script is not enough to place anything. Whatever was seen of it is dropped
    // with a warning, and allocate_defaults() starts from empty lists, which it relies on.
    if (!script) {
        if (seen_group_) trl_diag(0, "command line options obeyed, group definition(s) ignored");
        if (seen_layout_) trl_diag(0, "command line options obeyed, layout definition ignored");
        groups_.clear();
        layout_.clear();
        allocate_defaults();
        return errors_ - before;
    }

    // Pairs (i, j), i < j, in the order of the script, reported as a pairwise walk would.
    using Pairs = std::vector<std::pair<size_t, size_t>>;
    Pairs pairs;
    {
        // Overlapping layouts: by start, each entry meets the later ones that start before its
        // end (every block has start < end).
        std::vector<size_t> order(layout_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return layout_[a].start < layout_[b].start; });
        for (size_t k = 0; k < order.size(); ++k)
            for (size_t m = k + 1;
                 m < order.size() && layout_[order[m]].start < layout_[order[k]].end; ++m)
                pairs.emplace_back(std::min(order[k], order[m]), std::max(order[k], order[m]));
        // The pairs were found in address order, so they are sorted back into script order. With
        // entries 0 at 0-100, 1 at 200-300 and 2 at 80-280, the walk visits 0, 2, 1 and yields
        // (0,2) and (1,2).
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [i, j] : pairs) {
            trl_diag(0, "memory layouts at lines %d and %d overlaps", layout_[i].line,
                     layout_[j].line);
            overlap_ = true;
        }
    }
    // Group names are compared without regard to case. Each group is paired with all earlier ones
    // of its name, so equal names at indexes 0, 2 and 5 give (0,2), (0,5) and (2,5).
    std::unordered_map<std::string, std::vector<size_t>> same_name;
    pairs.clear();
    for (size_t j = 0; j < groups_.size(); ++j) {
        std::vector<size_t>& earlier = same_name[kit::txt_fold_case(groups_[j]->name)];
        for (size_t i : earlier) pairs.emplace_back(i, j);
        earlier.push_back(j);
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [i, j] : pairs)
        trl_diag(1, "duplicate groupname '%s' at lines %d and %d", groups_[j]->name,
                 groups_[i]->line, groups_[j]->line);
    // Segment names are compared exactly as written, unlike group names, and a repeat inside one
    // group counts as well. The map holds pointers into the members vectors, so these must not
    // change while it is being filled and read.
    std::unordered_map<std::string, std::vector<const TrlGroupMember*>> members;
    for (const auto& g : groups_)
        for (const TrlGroupMember& m : g->members) {
            std::vector<const TrlGroupMember*>& earlier = members[m.segment_name];
            for (const TrlGroupMember* o : earlier)
                trl_diag(1, "duplicate segment '%s' at lines %d and %d", m.segment_name, o->line,
                         m.line);
            earlier.push_back(&m);
        }
    // Duplicates stop the run of checks here, so the lookup below finds at most one group for a
    // name.
    if (errors_ > before) return errors_ - before;
    std::unordered_map<std::string, TrlGroup*> group_by_name;
    for (const auto& g : groups_) group_by_name.emplace(kit::txt_fold_case(g->name), g.get());
    // An entry that already has its group keeps it. One whose name matches no group stays null,
    // and allocate_script() warns about it.
    for (TrlLayoutEntry& e : layout_)
        if (auto it = group_by_name.find(kit::txt_fold_case(e.group_name));
            !e.group && it != group_by_name.end())
            e.group = it->second;
    return allocate_script() + (errors_ - before);
}

// Resolves the members to segments and gives them offsets, takes each group's base from the
// layout, then writes the addresses into the segments. Members of 0x10 and 0x20 bytes get offsets
// 0 and 0x10 and a group size of 0x30; with a layout start of 0x4000 they land at 0x4000 and
// 0x4010. On any error emit_ stays empty.
int Linker::allocate_script() {
    const int before = errors_;
    for (const auto& g : groups_) {
        std::vector<TrlGroupMember> kept;
        int64_t at = 0;
        for (TrlGroupMember& m : g->members) {
            TrlSegment* seg = segment_named(m.segment_name);
            // A member without a segment is left out of kept, so later loops can use m.segment
            // without a null test.
            if (!seg) {
                if (verbose_)
                    trl_diag(0, "segment '%s' defined in group '%s' is empty", m.segment_name,
                             g->name);
                continue;
            }
            if (seg->group_assigned)
                trl_diag(2, "segment '%s' defined in multiple groups", seg->name);
            seg->group_assigned = true;
            seg->group_type = g->type;
            // A base of -1 means none was given. One set earlier, for instance by -R, gives way to
            // the layout once the group is placed.
            if (seg->base != -1)
                trl_diag(0, "segment '%s' has a defined base that was modified", seg->name);
            m.segment = seg;
            m.offset = at;
            at += seg->size;
            kept.push_back(m);
        }
        g->members = std::move(kept);
        g->size = at;
    }
    // If several entries name one group, the last one wins. The group keeps a pointer into
    // layout_, which trl_check_placement() reads, so layout_ must not grow or be reordered after
    // this.
    for (const TrlLayoutEntry& e : layout_) {
        if (!e.group) {
            trl_diag(0, "group '%s' referenced in layout at line %d is not defined", e.group_name,
                     e.line);
            continue;
        }
        e.group->base = e.start;
        e.group->layout = &e;
    }
    for (const auto& g : groups_) {
        if (g->type & kTypeNoLoad) continue;
        // A negative base means that no layout entry reached the group. That is an error only if
        // the group holds bytes.
        if (g->base < 0) {
            if (g->size > 0) trl_diag(1, "group '%s' is not placed by any layout", g->name);
            continue;
        }
        for (TrlGroupMember& m : g->members) {
            // The address where the bytes are stored (base) and the one they are relocated for
            // (ref) start out equal; set_heap_start() may move the ref of data in a ROM link.
            m.segment->base = m.segment->ref = g->base + m.offset;
            m.placed = true;
        }
        if (!g->members.empty()) g->base_segment = g->members.front().segment;
    }
    // Groups are emitted in address order. Only the owning pointers move, so the group pointers
    // held by layout entries stay valid.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const auto& a, const auto& b) { return a->base < b->base; });
    // Membership in a no-load group is enough to satisfy this check, since it also sets
    // group_assigned.
    for (const auto& seg : segments_)
        if (!seg->group_assigned && seg->size > 0)
            trl_diag(1, "segment '%s' has code/data (size:0x%x), but is not assigned to any group",
                     seg->name, seg->size);
    if (errors_ > before) return errors_ - before;
    for (const auto& g : groups_) {
        if (g->type & kTypeNoLoad) continue;
        // A ROM link without debug info leaves writable groups out of the load file, though they
        // keep their addresses.
        if (rom_ && !debug_ && (g->type & kTypeWrite)) continue;
        for (const TrlGroupMember& m : g->members) emit_.push_back(m.segment);
    }
    return 0;
}

// Works without a script: sorts the segments into groups, places groups with a given base first,
// puts the rest behind them, then assigns addresses and fills emit_. groups_ must be empty on
// entry, because the defaults are found by index 0 to 3 in the order of kDefaults.
void Linker::allocate_defaults() {
    struct Default {
        const char* name;
        int type;
    };
    static constexpr Default kDefaults[] = {{"TEXTGROUP", kTypeCode},
                                            {"CONSTGROUP", kTypeNoLoad},
                                            {"DATAGROUP", kTypeRead},
                                            {"BSSGROUP", kTypeWrite}};
    for (const Default& d : kDefaults) {
        auto g = std::make_unique<TrlGroup>();
        g->name = d.name;
        g->type = d.type;
        groups_.push_back(std::move(g));
    }
    // Finds only segments that were already added, so a follower must come after the segment it
    // follows in segments_.
    auto group_of = [&](const TrlSegment* s) -> TrlGroup* {
        for (const auto& g : groups_)
            for (const TrlGroupMember& m : g->members)
                if (m.segment == s) return g.get();
        return nullptr;
    };
    auto add = [](TrlGroup* g, TrlSegment* s) {
        TrlGroupMember m;
        m.segment_name = s->name;
        m.segment = s;
        g->members.push_back(std::move(m));
        s->group_assigned = true;
        s->group_type = g->type;
    };
    int ugroups = 0;
    for (const auto& sp : segments_) {
        TrlSegment* s = sp.get();
        const bool abs = kit::txt_equal_nocase(s->name, "abs");
        // A follower joins the group of its target. If the target has no group yet, the follower
        // gets none and is not emitted, with only a warning.
        if (s->follow && !abs) {
            if (TrlGroup* g = group_of(s->follow))
                add(g, s);
            else
                trl_diag(0, "segment '%s' following '%s' was not inserted", s->name,
                         s->follow->name);
            continue;
        }
        TrlGroup* g = nullptr;
        if (s->name == "text" || s->name == "cdata")
            g = groups_[0].get();
        else if (abs)
            g = groups_[1].get();
        else if (s->name == "data")
            g = groups_[2].get();
        else if (s->name == "bss" || s->name == "dpg")
            g = groups_[3].get();
        else {
            // Each other segment gets a group of its own, UGROUP0, UGROUP1 and so on, and can thus
            // be given a base independently.
            auto u = std::make_unique<TrlGroup>();
            u->name = kit::format("UGROUP%d", ugroups++);
            u->type = kTypeCode;
            groups_.push_back(std::move(u));
            g = groups_.back().get();
        }
        add(g, s);
        // Must come after add(), which has just stored the plain type of the group.
        if (abs) s->group_type = kTypeNoLoad | kTypeAbs;
    }
    // A based segment fixes the start of its whole group, and high becomes the furthest end among
    // such groups. A second based segment in the same group is an error.
    int64_t high = 0;
    for (const auto& g : groups_) {
        if (g->type & kTypeNoLoad) continue;
        g->size = 0;
        for (const TrlGroupMember& m : g->members) {
            g->size += m.segment->size;
            if (m.segment->base == -1) continue;
            if (g->base_segment) {
                trl_diag(1, "multiple base addresses within group '%s' ", g->name);
                continue;
            }
            g->base = m.segment->base;
            g->base_segment = m.segment;
        }
        if (g->base_segment) high = std::max(high, g->base + g->size);
    }
    // Groups without a base are stacked from high in list order. If the based groups end at
    // 0x8030, a text group of 0x100 bytes starts at 0x8030 and the next group at 0x8130. With no
    // base given at all, stacking starts at 0.
    for (const auto& g : groups_) {
        if ((g->type & kTypeNoLoad) || g->base_segment) continue;
        g->base = high;
        high = std::max(high, g->base + g->size);
        if (!g->members.empty()) g->base_segment = g->members.front().segment;
    }
    for (const auto& g : groups_) {
        if ((g->type & kTypeNoLoad) || !g->base_segment) continue;
        int64_t at = g->base;
        // The base segment leads its group wherever it stands among the members, and the others
        // follow in member order. If data (0x20 bytes) shares a group with a segment based at
        // 0x8000 of 0x10 bytes, data goes to 0x8010.
        g->base_segment->base = at;
        at += g->base_segment->size;
        emit_.push_back(g->base_segment);
        for (TrlGroupMember& m : g->members) {
            m.placed = true;
            if (m.segment == g->base_segment) continue;
            m.segment->base = at;
            at += m.segment->size;
            emit_.push_back(m.segment);
        }
    }
    for (const auto& s : segments_) s->ref = s->base;
}

namespace {

// "segment 'a'" or "segments 'a', 'b'"
std::string segment_names(const std::vector<const TrlSegment*>& segs) {
    std::string out = segs.size() == 1 ? "segment " : "segments ";
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i) out += ", ";
        out += "'" + segs[i]->name + "'";
    }
    return out;
}

}  // namespace

// Needs the addresses and offsets of a successful trl_allocate(). It first tests each group
// against the room in its layout entry, then all loaded segments against each other, and returns
// the number of errors added.
int Linker::trl_check_placement() {
    const int before = errors_;
    std::unordered_map<const TrlSegment*, const TrlGroup*> group_of;
    for (const auto& g : groups_) {
        if (g->type & kTypeNoLoad) continue;
        for (const TrlGroupMember& m : g->members)
            if (m.segment) group_of[m.segment] = g.get();
        const TrlLayoutEntry* e = g->layout;
        // Here end is the last usable address, so 0x1000 to 0x1FFF gives 0x1000 bytes.
        const int64_t space = e ? e->end - e->start + 1 : 0;
        if (!e || g->size <= space) continue;
        // Names the members that cross the limit. With room for 0x100 and sizes 0x80, 0x60 and
        // 0x40 the ends are 0x80, 0xE0 and 0x120, so only the third is listed.
        std::vector<const TrlSegment*> outside;
        for (const TrlGroupMember& m : g->members)
            if (m.segment->size > 0 && m.offset + m.segment->size > space)
                outside.push_back(m.segment);
        trl_diag(1,
                 "script file '%s': group '%s' exceed size in layout at line %d, requested "
                 "size:%x, restricted to:%x in layout, %s",
                 e->file, g->name, e->line, g->size, space, segment_names(outside));
    }

    std::vector<const TrlSegment*> placed;
    for (const auto& seg : segments_)
        if (seg->size > 0 && seg->base >= 0 && !(seg->group_type & kTypeNoLoad))
            placed.push_back(seg.get());
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TrlSegment* a, const TrlSegment* b) { return a->base < b->base; });
    // Comparing neighbours alone would miss a segment inside a long one. With segments at 0-100,
    // 10-20 and 80-90, the third clears the second but still hits the first, which reach
    // remembers. Each segment is reported at most once.
    const TrlSegment* reach = nullptr;  // of the segments so far, the one that ends last
    for (const TrlSegment* seg : placed) {
        if (reach && seg->base < reach->base + reach->size) {
            overlap_ = true;
            auto a = group_of.find(reach), b = group_of.find(seg);
            const TrlGroup* ga = a == group_of.end() ? nullptr : a->second;
            const TrlGroup* gb = b == group_of.end() ? nullptr : b->second;
            // The message names the groups only when two different ones are involved, and layout
            // lines only when both groups have a layout.
            if (!ga || !gb || ga == gb) {
                trl_diag(1, "segments '%s' and '%s' overlaps at:%x", reach->name, seg->name,
                         seg->base);
            } else if (!ga->layout || !gb->layout) {
                trl_diag(1, "groups '%s' and '%s' overlaps at:%x, segments '%s' and '%s'", ga->name,
                         gb->name, seg->base, reach->name, seg->name);
            } else if (ga->layout->file == gb->layout->file) {
                trl_diag(1,
                         "script file '%s': groups '%s' and '%s' overlaps at:%x, segments '%s' "
                         "and '%s' (layout lines %d and %d)",
                         ga->layout->file, ga->name, gb->name, seg->base, reach->name, seg->name,
                         ga->layout->line, gb->layout->line);
            } else {
                trl_diag(1,
                         "groups '%s' and '%s' overlaps at:%x, segments '%s' and '%s' (layout "
                         "at script file '%s' line %d and script file '%s' line %d)",
                         ga->name, gb->name, seg->base, reach->name, seg->name, ga->layout->file,
                         ga->layout->line, gb->layout->file, gb->layout->line);
            }
        }
        if (!reach || seg->base + seg->size > reach->base + reach->size) reach = seg;
    }
    return errors_ - before;
}

}  // namespace trl
