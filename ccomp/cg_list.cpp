// The instruction list of one function: appending, the reload check of cc_emit, the peephole
// passes, and the flush that writes the list and the jump tables.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ccomp/cg.h"
#include "ccomp/output.h"

namespace ccomp {

namespace {

// Collects the instructions of one function in a doubly linked list, shortens the list and writes
// it out. Code arrives mainly through cc_emit, which drops a load whose value is still in its
// register, or through cc_append_insn_stmt, which makes that check forget for real instructions.
// The passes unlink nothing: they clear `live`, change ops and rename branch targets, so a walk
// can go on while records die. cc_flush_code runs the passes, writes the records and then the jump
// tables, and empties both lists. Switch tables must be added before the flush, because the jump
// passes count their entries as uses of labels.
InsnRecord* make(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1, AddrMode* op2) {
    InsnRecord* r = cc_new<InsnRecord>(g.c);
    r->op = op;
    r->size = size;
    r->op1 = op1;
    r->op2 = op2;
    r->stmt = stmt;
    r->live = 1;
    return r;
}

// The mark may be on the object or on its type, and the object may hang on the operand or on its
// leaf; one hit is enough. p must not be null.
bool is_volatile(const AddrMode* p) {
    auto vol = [](const SymbolRecord* s) {
        return s && (s->is_volatile || (s->type && s->type->volatile_mark));
    };
    return vol(p->symbol) || (p->leaf && vol(p->leaf->sym));
}

// Whether writing register w also changes register k.
bool overlaps(int w, int k) {
    if (w == k) return true;
    // One bit for each of B, A, X and Y. D is 3 (B 1 + A 2) and YD is 11 (Y 8 + D 3), so writing
    // YD changes B (11 & 1) but not X (11 & 4 is 0). Other kinds overlap only themselves.
    auto parts = [](int r) {
        switch (r) {
            case RK_B:
                return 1;
            case RK_A:
                return 2;
            case RK_D:
                return 3;
            case RK_X:
                return 4;
            case RK_Y:
                return 8;
            case RK_YD:
                return 11;
            default:
                return 0;
        }
    };
    return (parts(w) & parts(k)) != 0;
}

// Whether a load into register kind k changes a register its operand a is reached through
// (LDX 2,X): the memory it read is not what the operand names afterwards.
bool load_changes_base(int k, const AddrMode* a) {
    if (!a) return false;
    switch (a->mode) {
        case am_xack:
        case am_ixack:
            return overlaps(k, RK_X);
        case am_yack:
        case am_iyack:
            return overlaps(k, RK_Y);
        case am_dxack:
        case am_idxack:
            return overlaps(k, RK_X) || overlaps(k, RK_D);
        // Each use moves the pointer, whatever register is loaded.
        case am_autoinc:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The record is live but not linked; the caller fills it in and passes it to cc_append_record.
InsnRecord* cc_new_record(Cg& g, int op) { return make(g, nullptr, op, 0, nullptr, nullptr); }

// Links r at the tail and leaves the reload memory alone. A caller whose record changes a register
// or can be branched to must clear that memory itself.
void cc_append_record(Cg& g, InsnRecord* r) {
    r->next = nullptr;
    r->prev = g.tail;
    if (g.tail)
        g.tail->next = r;
    else
        g.head = r;
    g.tail = r;
}

InsnRecord* cc_append_sld(Cg& g, const SldRecord& mark, StmtNode* stmt, ExprNode* expr) {
    InsnRecord* r = make(g, stmt, op_pseudo, 0, nullptr, nullptr);
    r->pseudo = mark.kind;
    r->expr = expr;
    // The record needs its own copy because the mark is written only at the flush. `sym` below
    // points into this copy, not into the caller's mark.
    r->sld = cc_new<SldRecord>(g.c);
    *r->sld = mark;
    if (mark.kind == PS_SYMBOL) r->sym = &r->sld->sym;
    if (mark.kind == PS_FEXIT) {
        r->line = mark.line;
        r->column = mark.col;
    }
    cc_append_record(g, r);
    return r;
}

InsnRecord* cc_append_insn(Cg& g, int op, int size, AddrMode* op1, AddrMode* op2) {
    return cc_append_insn_stmt(g, nullptr, op, size, op1, op2);
}

namespace {

// Links an instruction without touching the reload memory; cc_emit calls it after it has brought
// that memory up to date.
InsnRecord* append(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1, AddrMode* op2) {
    InsnRecord* r = make(g, stmt, op, size, op1, op2);
    cc_append_record(g, r);
    return r;
}

}  // namespace

// An instruction appended past cc_emit may change any register: the reload check forgets.
InsnRecord* cc_append_insn_stmt(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1,
                                AddrMode* op2) {
    // These three ops are exempt, so one of them between two equal loads does not hide that the
    // second is redundant.
    if (op != op_pseudo && op != op_push_depth && op != op_blank) {
        g.emit_op = 0;
        g.emit_operand = nullptr;
    }
    return append(g, stmt, op, size, op1, op2);
}

// The reload memory describes the end of the list, so an instruction put at the front leaves it
// valid. In an empty list the record becomes the tail as well.
InsnRecord* cc_prepend_insn(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1, AddrMode* op2) {
    InsnRecord* r = make(g, stmt, op, size, op1, op2);
    r->next = g.head;
    if (g.head)
        g.head->prev = r;
    else
        g.tail = r;
    g.head = r;
    return r;
}

InsnRecord* cc_emit(Cg& g, StmtNode* stmt, int op, int size, AddrMode* op1, AddrMode* op2,
                    bool* dropped) {
    if (dropped) *dropped = false;
    // Anything but a plain load or store may change the register or the memory that was
    // remembered, so the check starts afresh.
    if (!op1 || (op != op_load && op != op_store)) {
        g.emit_op = 0;
        g.emit_operand = nullptr;
        return append(g, stmt, op, size, op1, op2);
    }
    if (op == op_store) {
        // A store the check cannot compare (through a pointer) forgets what it knew.
        bool comparable = op1->mode >= am_adrglob && op1->mode <= am_globind && !is_volatile(op1);
        // After STD x register D holds what x holds, so an LDD x that follows directly can be
        // dropped.
        g.emit_op = comparable ? op_store : 0;
        g.emit_size = size;
        g.emit_operand = comparable ? op1 : nullptr;
        return append(g, stmt, op, size, op1, op2);
    }
    // Operand and register kind must both match the remembered access. A caller that gets nullptr
    // has no record to edit, but the register already holds the value.
    if (g.emit_operand && !op2 && cc_same_operand(g.emit_operand, op1)) {
        if (g.emit_size == size) {
            if (dropped) *dropped = true;
            return nullptr;
        }
    }
    // A load of another size changes the register the memory stood for.
    g.emit_op = op_load;
    g.emit_size = size;
    // A load such as LDX 2,X is not remembered: X has changed, so a second 2,X names another
    // address and must really be read.
    g.emit_operand = op2 || load_changes_base(size, op1) ? nullptr : op1;
    return append(g, stmt, op, size, op1, op2);
}

void cc_new_label(Cg& g, int label) {
    // Number 0 means no label, so nothing is appended.
    if (label == 0) return;
    InsnRecord* r = make(g, nullptr, op_label, 0, cc_amode_imm(g, label), nullptr);
    cc_append_record(g, r);
    // Code can branch to this place with other register contents, so nothing known before the
    // label holds after it.
    g.emit_op = 0;
    g.emit_operand = nullptr;
}

int cc_next_label(Cg& g) { return g.c.label_counter++; }

// Keeps the operand and the error number in the list, so the report comes out at its place among
// the instructions when the list is written.
InsnRecord* cc_op_error(Cg& g, int error, StmtNode* stmt, AddrMode* operand, int size) {
    InsnRecord* r = make(g, stmt, op_error, size, operand, nullptr);
    r->error = error;
    cc_append_record(g, r);
    return r;
}

InsnRecord* cc_last_insn(Cg& g) { return g.tail; }

void cc_drop_last_insn(Cg& g) {
    InsnRecord* t = g.tail;
    if (!t) return;
    // The dropped record may be the very load or store the memory stands for.
    g.emit_op = 0;
    g.emit_operand = nullptr;
    g.tail = t->prev;
    if (g.tail)
        g.tail->next = nullptr;
    else
        g.head = nullptr;
}

// Lets a value arrive where it is wanted without a transfer: a final load with size RK_D,
// retargeted to RK_X, becomes a load of X.
InsnRecord* cc_retarget_last(Cg& g, int op, int from, int to) {
    InsnRecord* last = g.tail;
    if (!last || last->op != op || last->size != from) return nullptr;
    last->size = to;
    // The register the reload memory stood for no longer holds the operand; the new one does.
    if (op == op_load && g.emit_op == op_load && g.emit_size == from)
        g.emit_size = to;
    else {
        g.emit_op = 0;
        g.emit_operand = nullptr;
    }
    return last;
}

InsnRecord* cc_last_real_insn(Cg& g) {
    InsnRecord* r = g.tail;
    while (r && r->op == op_pseudo) r = r->prev;
    // After a label the preceding instruction need not have run, so it must not be taken as the
    // last one.
    if (r && r->op == op_label) return nullptr;
    return r;
}

bool cc_same_leaf(const ExprNode* a, const ExprNode* b) {
    if (!a || !b) return a == b;
    if (a->op != b->op) return false;
    switch (a->op) {
        case OP_ICONST:
        case OP_LABEL:
        case OP_FRAME:
            return a->value == b->value;
        case OP_FCONST:
            return a->fvalue == b->fvalue;
        case OP_GLOBAL:
        case OP_RAWNAME:
            return a->name && b->name && std::strcmp(a->name, b->name) == 0;
        case OP_ADD:
        case OP_SUB:
            // Sums compare their child nodes by pointer. Equal trees built separately count as
            // different, which costs a reload but never drops a needed one.
            return a->left == b->left && a->right == b->right;
        case OP_NEG:
            return a->left == b->left;
        default:
            return false;
    }
}

// Compares how operands are written, not what the index registers hold. For n,X and n,Y the caller
// must make sure that the register has not changed in between.
bool cc_same_operand(const AddrMode* a, const AddrMode* b) {
    if (!a || !b || a->mode != b->mode) return false;
    // A volatile object is read every time it is named.
    if (is_volatile(a) || is_volatile(b)) return false;
    if (a->mode == am_xack || a->mode == am_yack) {
        // A symbolic base must be absent on both sides or the same on both.
        if ((a->low == nullptr) != (b->low == nullptr)) return false;
        if (a->low && !cc_same_leaf(a->low->leaf, b->low->leaf)) return false;
        return cc_same_leaf(a->leaf, b->leaf);
    }
    if (a->mode >= am_adrglob && a->mode <= am_globind) return cc_same_leaf(a->leaf, b->leaf);
    // Other modes never match, among them autoinc, top of stack and the D,X forms.
    return false;
}

bool cc_is_branch(int op) {
    // Relies on the numbering of InsnOp: an op code added inside these two ranges counts as a
    // branch. op_jmp and op_jsr are outside.
    return (op >= op_bra && op <= op_bls) || (op >= op_lbra && op <= op_lbpl) || op == op_brclr ||
           op == op_brset || op == op_tbeq || op == op_tbne;
}

// Returns 0 where no inverse is known, which includes op_bra, op_brclr, op_brset and the long
// forms.
int cc_invert_branch(int op) {
    switch (op) {
        case op_beq:
            return op_bne;
        case op_bne:
            return op_beq;
        case op_blt:
            return op_bge;
        case op_bge:
            return op_blt;
        case op_ble:
            return op_bgt;
        case op_bgt:
            return op_ble;
        case op_bhi:
            return op_bls;
        case op_bls:
            return op_bhi;
        case op_bcc:
            return op_bcs;
        case op_bcs:
            return op_bcc;
        case op_bmi:
            return op_bpl;
        case op_bpl:
            return op_bmi;
        case op_tbeq:
            return op_tbne;
        case op_tbne:
            return op_tbeq;
        default:
            return 0;
    }
}

// The entries are copied, so the caller may reuse its array. Tables are linked at the front and
// therefore written newest first.
SwitchTable* cc_add_switch_table(Cg& g, int label, int count, const int32_t* entries) {
    SwitchTable* t = cc_new<SwitchTable>(g.c);
    t->label = label;
    t->count = count;
    t->entries = static_cast<int32_t*>(cc_alloc(g.c, sizeof(int32_t) * (count > 0 ? count : 1)));
    if (count > 0) std::memcpy(t->entries, entries, sizeof(int32_t) * static_cast<size_t>(count));
    t->next = g.tables;
    g.tables = t;
    return t;
}

// ---- passes --------------------------------------------------------------------------------

namespace {

int label_of(const InsnRecord* r) { return r->op1 ? cc_amode_offset(r->op1) : 0; }
// A label leaf has to be read directly, since cc_amode_offset gives 0 for it.
int target_of(const InsnRecord* r) {
    if (!r->op1) return 0;
    if (r->op1->leaf && r->op1->leaf->op == OP_LABEL) return r->op1->leaf->value;
    return cc_amode_offset(r->op1);
}
void set_target(Cg& g, InsnRecord* r, int label) {
    if (r->op1 && r->op1->leaf && r->op1->leaf->op == OP_LABEL) {
        // Operand and leaf may be shared with other records, so both are replaced; changing the
        // leaf in place could redirect another branch.
        AddrMode* a = cc_copy_amode(g, r->op1);
        a->leaf = cc_const_leaf(g, label);
        a->leaf->op = OP_LABEL;
        r->op1 = a;
    } else {
        r->op1 = cc_amode_label(g, label);
    }
}

bool is_frame_leave(int op) { return op == op_frame_leave || op == op_frame_leave_alt; }
bool is_frame_enter(int op) { return op == op_frame_enter || op == op_frame_enter_alt; }

// Labels are returned like instructions; dead and debug records are passed over.
InsnRecord* next_live(InsnRecord* r) {
    for (r = r ? r->next : nullptr; r; r = r->next)
        if (r->live && r->op != op_pseudo) return r;
    return nullptr;
}

// Pair merge: STAB o+1,SP / STAA o,SP (and the loads) into one word access.
bool pair_merge(Cg& g) {
    bool changed = false;
    for (InsnRecord* r = g.head; r; r = r->next) {
        if (!r->live || (r->op != op_store && r->op != op_load) || r->size != RK_B) continue;
        // The two accesses must be direct neighbours, so that no label or other instruction stands
        // between the halves.
        InsnRecord* q = r->next;
        if (!q || !q->live || q->op != r->op || q->size != RK_A) continue;
        if (!r->op1 || !q->op1 || r->op1->mode != am_loc || q->op1->mode != am_loc) continue;
        // A is the high byte and sits at the lower address: STAB 5,SP followed by STAA 4,SP
        // satisfies 5 == 4 + 1 and becomes STD 4,SP.
        if (cc_amode_offset(r->op1) != cc_amode_offset(q->op1) + 1) continue;
        q->size = RK_D;
        r->live = 0;
        changed = true;
    }
    return changed;
}

bool same_operands(const InsnRecord* a, const InsnRecord* b) {
    auto eq = [](const AddrMode* x, const AddrMode* y) {
        return (x == nullptr && y == nullptr) || cc_same_operand(x, y);
    };
    return eq(a->op1, b->op1) && eq(a->op2, b->op2) && eq(a->op3, b->op3);
}

bool may_change(const InsnRecord* r, int k) {
    switch (r->op) {
        case op_store:
            // A store changes no register, except the pointer of an autoinc operand.
            return r->op1 && r->op1->mode == am_autoinc && r->op1->reg == k;
        case op_storehigh:
        case op_storelow:
        case op_tst:
        case op_cmp:
            return false;
        case op_loadhigh:
        case op_loadlow:
        case op_lea:
        case op_load:
            return overlaps(r->size, k);
        default:
            // Ops not listed above are assumed to change each register, unless they are branches.
            // A new op is therefore handled cautiously until it gets a case.
            return !cc_is_branch(r->op);
    }
}

bool reads_memory(const AddrMode* a) {
    // Addresses and immediates come out the same whatever is stored, so no store can spoil them.
    return a && a->mode != am_adrglob && a->mode != am_adrloc && a->mode != am_imm;
}

// Whether r may change what the load cand reads: a store to memory, or a change of its index
// register.
bool invalidates(const InsnRecord* r, const InsnRecord* cand) {
    const AddrMode* a = cand->op1;
    if (!reads_memory(a)) return false;
    if (a->mode == am_xack && may_change(r, RK_X)) return true;
    if (a->mode == am_yack && may_change(r, RK_Y)) return true;
    if (r->op != op_store && r->op != op_storehigh && r->op != op_storelow) return false;
    const AddrMode* to = r->op1;
    if (!to) return true;
    // The store writes the register back to where it was loaded from, so memory and register still
    // agree.
    if (r->op == op_store && r->size == cand->size && cc_same_operand(to, a)) return false;
    // a local slot and a global never overlap
    if ((to->mode == am_loc && a->mode == am_glob) || (to->mode == am_glob && a->mode == am_loc))
        return false;
    const ExprNode* x = a->leaf;
    const ExprNode* y = to->leaf;
    // Operands of different form may name the same bytes, so they are taken to overlap.
    if (!x || !y || x->op != y->op || to->mode != a->mode) return true;
    if (a->mode == am_glob)  // two named objects
        return x->op != OP_GLOBAL || !x->name || !y->name || std::strcmp(x->name, y->name) == 0;
    if (a->mode != am_loc || (x->op != OP_ICONST && x->op != OP_FRAME)) return true;
    auto bytes = [](int kind) { return kind == RK_B || kind == RK_A ? 1 : kind == RK_YD ? 4 : 2; };
    // Tests whether two byte ranges in the frame meet. With a word loaded from 4, a byte store at
    // 5 meets it (4 < 6 and 5 < 6), while a store at 6 does not (6 < 6 fails).
    return x->value < y->value + bytes(r->size) && y->value < x->value + bytes(cand->size);
}

// One walk after s; returns the label it stopped at, or nullptr at the end (or a frame leave).
InsnRecord* reload_walk(InsnRecord* s, int k, bool* changed) {
    // The latest instruction known to have set register k, or nullptr once k or the memory behind
    // it may have changed.
    InsnRecord* cand = nullptr;
    for (InsnRecord* r = next_live(s); r; r = next_live(r)) {
        if (is_frame_leave(r->op)) return nullptr;
        // Code may arrive here from elsewhere, so the candidate is given up and the caller starts
        // a new walk after the label.
        if (r->op == op_label) return r;
        if (r->op == op_load && r->size == k) {
            if (!cand)
                cand = r;
            else if (cand->op == op_load && same_operands(r, cand) &&
                     !load_changes_base(k, cand->op1)) {
                // Register k still holds this operand. In LDD 4,SP / TST 8,SP / LDD 4,SP the
                // second LDD dies.
                r->live = 0;
                *changed = true;
            } else {
                cand = r;
            }
            continue;
        }
        if (r->op == op_lea && r->size == k) {
            if (!cand) {
                cand = r;
                continue;
            }
        }
        // Reached by each record that did not become or confirm the candidate, including an LEA
        // into k that follows an earlier candidate.
        if (cand && (may_change(r, k) || invalidates(r, cand))) cand = nullptr;
    }
    return nullptr;
}

// Handles register k one stretch at a time, from label to label, until a walk reaches a frame
// leave or the end of the list.
void reload_removal(Cg& g, int k) {
    bool changed = false;
    InsnRecord* start = nullptr;
    // A pseudo head: the walk begins with the first record.
    InsnRecord head{};
    head.next = g.head;
    start = &head;
    while (start) start = reload_walk(start, k, &changed);
}

// The jump passes' view of the labels: which label a merged one went into, and how many live
// branches and table entries name each, so no pass rescans the list per record or label.
struct JumpState {
    explicit JumpState(Cg& cg) : g(cg) {}
    Cg& g;
    // From a merged label to the one it went into. Entries can form chains, which find() follows.
    std::unordered_map<int, int> merged_into;
    // Counts are kept under the surviving label, so look them up with a number that has been
    // through find().
    std::unordered_map<int, int> refs;
    std::vector<InsnRecord*> killed;  // since the last label merge
    bool merged_all = false;          // no two live labels are adjacent any more

    int find(int label) {
        int root = label;
        for (auto it = merged_into.find(root); it != merged_into.end(); it = merged_into.find(root))
            root = it->second;
        // Shortens the chain for later lookups: with 7 -> 5 and 5 -> 3, find(7) returns 3 and also
        // rewrites 7 -> 3.
        for (auto it = merged_into.find(label); it != merged_into.end() && it->second != root;
             it = merged_into.find(label)) {
            label = it->second;
            it->second = root;
        }
        return root;
    }
    int target(const InsnRecord* r) { return find(target_of(r)); }

    void count_references() {
        refs.clear();
        merged_into.clear();
        for (InsnRecord* r = g.head; r; r = r->next)
            if (r->live && cc_is_branch(r->op)) ++refs[target_of(r)];
        // Table entries are no list records; without this count a label used only by a switch
        // would look unused and be removed.
        for (SwitchTable* t = g.tables; t; t = t->next)
            for (int i = 0; i < t->count; ++i) ++refs[t->entries[i]];
    }

    // A dead branch keeps the label it had when it died.
    void kill(InsnRecord* r) {
        // A second call must do nothing, or the branch's label would lose two references for one
        // branch.
        if (!r->live) return;
        if (cc_is_branch(r->op)) {
            const int t = target(r);
            --refs[t];
            if (t != target_of(r)) set_target(g, r, t);
        }
        r->live = 0;
        killed.push_back(r);
    }

    void retarget(InsnRecord* r, int label) {
        // The old label is counted down before set_target overwrites it. `label` must already be a
        // surviving one, as target() returns.
        --refs[target(r)];
        ++refs[label];
        set_target(g, r, label);
    }

    bool referenced(int label) {
        // Looked up with find so that a question about a label adds no entry to the map.
        auto it = refs.find(label);
        return it != refs.end() && it->second > 0;
    }

    bool remove_label_if_unused(InsnRecord* l) {
        if (!l->live || referenced(label_of(l))) return false;
        kill(l);
        return true;
    }

    // The label m goes into l: its branches and table entries name l from now on.
    void merge(InsnRecord* l, InsnRecord* m) {
        const int first = label_of(l), second = label_of(m);
        // Two records with the same number need no entry; mapping a label to itself would make
        // find() loop for ever.
        if (first != second) {
            merged_into[second] = first;
            refs[first] += refs[second];
            refs[second] = 0;
        }
        // Cleared directly and not through kill(): merge_run goes on from l, so the gap left by m
        // needs no second look.
        m->live = 0;
    }

    // Merges the labels that follow l directly (only dead and debug records between).
    bool merge_run(InsnRecord* l) {
        bool any = false;
        for (;;) {
            // The search starts again from l each time; a label just merged is dead and is
            // skipped. The first live instruction ends the run.
            InsnRecord* m = l->next;
            while (m && (!m->live || m->op == op_pseudo)) m = m->next;
            if (!m || m->op != op_label) return any;
            merge(l, m);
            any = true;
        }
    }

    // Every run of adjacent labels becomes its first label.
    bool merge_all() {
        bool any = false;
        for (InsnRecord* l = g.head; l; l = l->next)
            if (l->live && l->op == op_label && merge_run(l)) any = true;
        // The scan covered the whole list, so the places noted so far need no look of their own.
        killed.clear();
        return any;
    }

    // Only a record that died can have made two labels adjacent.
    bool merge_around_killed() {
        bool any = false;
        for (InsnRecord* k : killed) {
            // Goes back to the nearest live record before the gap. Only if that is a label can
            // labels have met here.
            InsnRecord* l = k->prev;
            while (l && (!l->live || l->op == op_pseudo)) l = l->prev;
            if (l && l->op == op_label && merge_run(l)) any = true;
        }
        killed.clear();
        return any;
    }

    // Branches and tables name the labels the merges left.
    void resolve() {
        // Merging only notes the new names in merged_into; here they reach the live branches and
        // the tables. Dead branches got theirs in kill().
        for (InsnRecord* r = g.head; r; r = r->next)
            if (r->live && cc_is_branch(r->op)) {
                const int t = target(r);
                if (t != target_of(r)) set_target(g, r, t);
            }
        for (SwitchTable* t = g.tables; t; t = t->next)
            for (int i = 0; i < t->count; ++i) t->entries[i] = find(t->entries[i]);
    }
};

// Kills what follows an unconditional jump up to the next label, since nothing can reach it.
// Returns the number of records killed, 0 when the option is off.
int unreachable_after(JumpState& s, InsnRecord* p) {
    if (!s.g.c.opt.remove_dead) return 0;
    int n = 0;
    for (InsnRecord* r = p->next; r && r->op != op_label; r = r->next) {
        // push-depth marks stay: the pushes and pulls around them may live on
        if (!r->live || r->op == op_pseudo || r->op == op_push_depth) continue;
        s.kill(r);
        ++n;
    }
    return n;
}

bool labels_after_include(InsnRecord* p, int target) {
    // Control falls through a run of labels, so a jump to one of them is a jump to the next
    // instruction.
    for (InsnRecord* r = next_live(p); r && r->op == op_label; r = next_live(r))
        if (label_of(r) == target) return true;
    return false;
}

bool jump_pass(JumpState& s) {
    bool changed = false;
    for (InsnRecord* p = s.g.head; p; p = p->next) {
        if (!p->live || p->op == op_pseudo) continue;
        InsnRecord* q = next_live(p);
        switch (p->op) {
            case op_jmp:
            case op_rts:
                if (unreachable_after(s, p)) changed = true;
                break;
            case op_bra:
            case op_lbra: {
                if (unreachable_after(s, p)) {
                    changed = true;
                    break;
                }
                InsnRecord* real = q;
                while (real && real->op == op_label) real = next_live(real);
                // Past its labels the code meets a branch to the same target, so without p control
                // still gets there.
                if (real && real->op == op_bra && s.target(real) == s.target(p) && real != p) {
                    s.kill(p);
                    changed = true;
                } else if (q && q->op == op_bra) {
                    // A branch right after an unconditional branch, with no label between, cannot
                    // be reached.
                    s.kill(q);
                    changed = true;
                } else if (labels_after_include(p, s.target(p))) {
                    s.kill(p);
                    changed = true;
                }
                break;
            }
            case op_beq:
            case op_bne:
            case op_blt:
            case op_bgt:
            case op_bge:
            case op_bhi:
            case op_bcc:
            case op_bcs:
            case op_bls:
            case op_tbeq:
            case op_tbne:
                if (q && q->op == op_bra) {
                    // Clears the dead code behind the branch first, so that the label tested next
                    // can come directly after it.
                    if (unreachable_after(s, q)) changed = true;
                    InsnRecord* after = next_live(q);
                    if (after && after->op == op_label && label_of(after) == s.target(p)) {
                        // A conditional jump over a jump becomes one: BEQ _5 / BRA _9 / _5: turns
                        // into BNE _9 / _5:. Label 9 keeps its number of references, label 5 loses
                        // one.
                        p->op = cc_invert_branch(p->op);
                        s.retarget(p, s.target(q));
                        s.kill(q);
                        changed = true;
                    }
                } else if (q && q->op == op_label && label_of(q) == s.target(p)) {
                    // Taken or not, the branch leads to the label that follows. Its death may take
                    // the label's last reference, so the label is tried next.
                    s.kill(p);
                    s.remove_label_if_unused(q);
                    changed = true;
                }
                break;
            case op_label:
                // An unused label goes only when a live record other than an unconditional branch
                // follows; at the end of the list it stays.
                if (q && q->op != op_bra && q->op != op_lbra && s.remove_label_if_unused(p))
                    changed = true;
                break;
            default:
                // Nothing was changed for this record, so the label merge below is not needed.
                continue;
        }
        // Labels made adjacent go together after each record, the first time in the whole list.
        if (s.merged_all ? s.merge_around_killed() : s.merge_all()) changed = true;
        s.merged_all = true;
    }
    return changed;
}

void jump_optimize(Cg& g) {
    JumpState s(g);
    s.count_references();
    // Ends because a pass that reports a change has made at least one record dead, and no record
    // is revived here.
    while (jump_pass(s)) {
    }
    // Must come last: until then branches and tables may still name labels that were merged away.
    s.resolve();
}

// An upper bound of the bytes the writer's text of a record assembles to (an instruction
// takes at most 6 bytes; ops that print two lines or a sequence take more).
int record_bytes(const InsnRecord* r) {
    switch (r->op) {
        case op_label:
        case op_pseudo:
        case op_push_depth:
        case op_error:
            return 0;
        case op_asm_text:
            return r->text ? static_cast<int>(std::strlen(r->text)) : 0;
        case op_nop:
        case op_inx:
        case op_dex:
        case op_iny:
        case op_dey:
        case op_clra:
        case op_sba:
        case op_tab:
        case op_tba:
        case op_aba:
        case op_cba:
        case op_mul:
        case op_rts:
        case op_rtc:
        case op_rti:
        case op_pushreg:
        case op_pullreg:
        case op_blank:
            return 2;
        case op_asl:
        case op_lsr:
        case op_asr:
        case op_rol:
        case op_ror:
            if (r->op1 && r->op1->mode == am_imm) {
                int k = cc_amode_offset(r->op1);
                // A constant count is costed per step: a shift by 3 gives 26 bytes. A count
                // outside 1..63 gives 2.
                return k > 0 && k < 64 ? 8 * k + 2 : 2;
            }
            return 24;
        case op_shiftloop8:
        case op_shiftloop16:
            return 64;
        case op_blockmove:
            // Up to 8 bytes cost 4 per word plus 6, so a block of 6 gives 18; larger blocks have a
            // flat cost.
            return r->size <= 8 ? (r->size / 2) * 4 + 6 : 14;
        case op_blockpush:
            return 14;
        case op_neg:
        case op_com:
        case op_tst:
        case op_and:
        case op_and_alt:
            return 16;
        case op_move:
        case op_clr:
        case op_inc:
        case op_dec:
        case op_ora:
        case op_orab:
        case op_eor:
        case op_cmplong:
        case op_addlong:
        case op_sublong:
        case op_eor16:
        case op_ora16:
        case op_sex:
            return 12;
        default:
            return 6;
    }
}

int long_form(int op) {
    switch (op) {
        case op_bra:
            return op_lbra;
        case op_beq:
            return op_lbeq;
        case op_bne:
            return op_lbne;
        case op_blt:
            return op_lblt;
        case op_ble:
            return op_lble;
        case op_bgt:
            return op_lbgt;
        case op_bge:
            return op_lbge;
        case op_bhi:
            return op_lbhi;
        case op_bcc:
            return op_lbcc;
        case op_bcs:
            return op_lbcs;
        case op_bls:
            return op_lbls;
        case op_bmi:
            return op_lbmi;
        case op_bpl:
            return op_lbpl;
        default:
            // Not reached from widen_pass, since each op from op_bra to op_bls has a case above.
            return 0;
    }
}

// Where the live labels are (first and last position in the list); a branch scans only
// towards its label, and only as far as the distance that needs the long form.
using LabelPlaces = std::unordered_map<int, std::pair<int, int>>;

bool widen_pass(Cg& g, const LabelPlaces& where) {
    bool changed = false;
    // Counts each record, dead ones too, exactly as widen_branches did; the places in `where` stay
    // right because widening adds and moves nothing.
    int pos = 0;
    for (InsnRecord* p = g.head; p; p = p->next, ++pos) {
        // Long forms have op codes outside this range, so a widened branch is not looked at again
        // and the repeated passes come to an end.
        if (!p->live || p->op < op_bra || p->op > op_bls) continue;
        const int target = target_of(p);
        auto at = where.find(target);
        if (at == where.end()) continue;
        const bool forward = at->second.second > pos;
        if (!forward && at->second.first > pos) continue;
        // Records between the branch and its label, and the bytes they may take.
        int count = 0, bytes = forward ? 0 : record_bytes(p);
        bool far = false;
        for (InsnRecord* r = forward ? p->next : p->prev; r; r = forward ? r->next : r->prev) {
            if (r->op == op_label && r->live && label_of(r) == target) break;
            // Dead instructions count here as well, though not in the bytes below, so this limit
            // may widen a branch earlier than the live code needs.
            if (r->op != op_label && r->op != op_asm_text && r->op != op_pseudo) ++count;
            // With records of 12 bytes, ten give 120 and the branch stays short; the eleventh
            // gives 132 and widens it.
            if (r->live) bytes += record_bytes(r);
            // Short branches reach -128..+127 bytes; the byte bound also covers expansions and
            // text.
            if (count >= 20 || bytes > 120) {
                far = true;
                break;
            }
        }
        if (far) {
            p->op = long_form(p->op);
            changed = true;
        }
    }
    return changed;
}

void widen_branches(Cg& g) {
    LabelPlaces where;
    int pos = 0;
    for (InsnRecord* r = g.head; r; r = r->next, ++pos) {
        if (r->op != op_label || !r->live) continue;
        auto [it, fresh] = where.try_emplace(label_of(r), pos, pos);
        // A number used by several live label records keeps its first and its last place; for a
        // single record both are the same.
        if (!fresh) it->second.second = pos;
    }
    while (widen_pass(g, where)) {
    }
}

}  // namespace

void cc_optimize_list(Cg& g) {
    // Earlier values of `live` are lost: each record starts alive and only the passes below
    // decide.
    for (InsnRecord* r = g.head; r; r = r->next) r->live = 1;
    while (pair_merge(g)) {
    }
    reload_removal(g, RK_B);
    reload_removal(g, RK_D);
    // Before widening, because jump_pass knows conditional branches only in their short form.
    jump_optimize(g);
    widen_branches(g);
    if (g.c.opt.peephole) {
        for (InsnRecord* r = g.head; r; r = r->next) {
            if (!r->live || r->op != op_lea || r->size != RK_X || !r->op1) continue;
            if (r->op1->mode == am_locind || r->op1->mode == am_globind) {
                AddrMode* a = cc_copy_amode(g, r->op1);
                // The address of an operand reached through a slot is the slot's contents, so LEAX
                // of the indirect form equals LDX of the slot. As a load it can take part in the
                // reload removal for X below.
                a->mode = r->op1->mode == am_locind ? am_loc : am_glob;
                r->op = op_load;
                r->op1 = a;
            }
        }
        reload_removal(g, RK_D);
        reload_removal(g, RK_X);
        jump_optimize(g);
        widen_branches(g);
    }
    InsnRecord* first = g.head;
    while (first && first->op == op_pseudo) first = first->next;
    if (first && is_frame_enter(first->op)) {
        InsnRecord* q = next_live(first);
        // Frame enter directly followed by frame leave: the function has no code that needs the
        // frame, so both die.
        if (q && is_frame_leave(q->op)) {
            first->live = 0;
            q->live = 0;
        }
    }
}

namespace {

// A statement's code: a live instruction after its mark before the next mark (labels and
// symbol records are no code). A mark without code gives its line no record of its own, so
// that no breakpoint on it stops at the next statement's address.
bool mark_has_code(const InsnRecord* mark) {
    for (const InsnRecord* r = mark->next; r; r = r->next) {
        if (r->op == op_pseudo) {
            if (r->pseudo == PS_SYMBOL) continue;
            return false;
        }
        // Depends on the passes having run: a statement whose instructions all died counts as
        // having no code.
        if (r->live && r->op != op_label) return true;
    }
    return false;
}

}  // namespace

void cc_flush_code(Cg& g) {
    // Must come first: the writing below relies on the final `live` flags, branch forms and table
    // entries.
    cc_optimize_list(g);
    for (InsnRecord* r = g.head; r; r = r->next) {
        if (is_frame_enter(r->op)) {
            // Symbol records are written ahead of the frame entry, wherever they stand in the
            // list. Clearing `live` keeps a later frame entry from writing them again.
            for (InsnRecord* s = g.head; s; s = s->next)
                if (s->op == op_pseudo && s->pseudo == PS_SYMBOL && s->live) {
                    if (s->sld) cc_sld_stmt(g.c, *s->sld);
                    s->live = 0;
                }
            cg_source_lines(g, r);
            // Frame instructions go to the writer even when dead, with the flag telling it so;
            // other dead instructions are passed on only for a dump.
            cc_put_insn(g, r, r->live != 0);
        } else if (is_frame_leave(r->op)) {
            cg_source_lines(g, r);
            cc_put_insn(g, r, r->live != 0);
        } else if (r->op == op_label) {
            if (r->live)
                cg_label(g, static_cast<unsigned>(label_of(r)));
            else if (g.c.opt.dump) {
                cg_end_line(g);
                cg_printf(g, ";R _%u:\n", static_cast<unsigned>(label_of(r)));
            }
        } else if (r->op == op_asm_text) {
            if (!r->live) continue;
            cg_source_lines(g, r);
            cg_end_line(g);
            cg_printf(g, "\n%s", r->text ? r->text : "");
        } else if (r->op == op_pseudo) {
            // Already written at the frame entry.
            if (r->pseudo == PS_SYMBOL) continue;
            cg_source_lines(g, r);
            // The mark of the function's exit is written even when no instruction follows it.
            if (r->sld && (r->pseudo == PS_FEXIT || mark_has_code(r))) cc_sld_stmt(g.c, *r->sld);
        } else {
            cg_source_lines(g, r);
            if (r->live)
                cc_put_insn(g, r, true);
            else if (g.c.opt.dump)
                cc_put_insn(g, r, false);
        }
    }
    // Only the list is given up; the records stay in the arena. The next function starts with an
    // empty list and no remembered load.
    g.head = g.tail = nullptr;
    g.put = nullptr;
    g.emit_op = 0;
    g.emit_operand = nullptr;
    for (SwitchTable* t = g.tables; t; t = t->next) {
        cc_out_segment(g.c);
        cc_end_line(g.c);
        cc_out_label(g.c, static_cast<unsigned>(t->label));
        // One node on the stack serves all entries; only its label number changes from one to the
        // next.
        ExprNode entry{};
        entry.op = OP_LABEL;
        for (int i = 0; i < t->count; ++i) {
            entry.value = t->entries[i];
            cc_out_fdb(g.c, &entry);
        }
    }
    g.tables = nullptr;
    if (g.c.output.push_depth != 0) {
        // Pushes and pulls of the function do not match: its locals were addressed wrongly.
        cc_internal_error(g.c, kCiPushBalance);
        // The next function must start from an even stack, or its frame operands would be off as
        // well.
        g.c.output.push_depth = 0;
    }
}

}  // namespace ccomp
