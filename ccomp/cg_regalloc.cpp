// Register counters, the spill table, scratch frame slots and the operand loaders.
#include "ccomp/cg.h"

namespace ccomp {

namespace {

// Maps a register kind to its use count. Combined kinds such as RK_D have no count of their own
// and give null, so callers pass B, A, X or Y.
int* counter(Cg& g, int kind) {
    switch (kind) {
        case RK_B:
            return &g.cnt_b;
        case RK_A:
            return &g.cnt_a;
        case RK_X:
            return &g.cnt_x;
        case RK_Y:
            return &g.cnt_y;
        default:
            return nullptr;
    }
}

AddrMode* take_single(Cg& g, int kind, uint32_t mode) {
    AddrMode* p = cc_make_amode(g, nullptr, mode);
    p->reg = static_cast<int8_t>(kind);
    int* cnt = counter(g, kind);
    // The save must come before the increment, as cc_spill_reg takes count + 1 for the new
    // holder's depth. With a count of 1, the old value is saved under depth 2, then the count and
    // p->depth both become 2.
    if (*cnt != 0) cc_spill_reg(g, p, kind);
    p->depth = ++*cnt;
    return p;
}

}  // namespace

void cc_reset_regs(Cg& g) {
    g.cnt_b = g.cnt_a = g.cnt_x = g.cnt_y = 0;
    for (SpillEntry& e : g.spill) e = SpillEntry{};
}

// A nonzero count here means that takes and releases did not pair up. It is reported but not
// corrected.
void cc_check_reg_balance(Cg& g) {
    if (g.cnt_x != 0) cc_op_error(g, 4006, g.stmt, nullptr, 0);
    if (g.cnt_y != 0) cc_op_error(g, 4008, g.stmt, nullptr, 0);
    if (g.cnt_a != 0) cc_op_error(g, 4009, g.stmt, nullptr, 0);
    if (g.cnt_b != 0) cc_op_error(g, 4010, g.stmt, nullptr, 0);
}

void cc_temps_init(Cg& g, SymbolRecord* fn) {
    g.function = fn;
    for (ScratchSlot*& s : g.scratch) s = nullptr;
    g.scratch_total = 0;
    g.scratch_size = 0;
}

// Reuses a free slot of exactly the same size, else extends the frame below the locals. With 6
// bytes of locals, a first 2-byte slot lies at -8 and a following 1-byte one at -9.
AddrMode* cc_temp_alloc(Cg& g, int size) {
    for (ScratchSlot* s : g.scratch)
        if (s && !s->in_use && s->size == size) {
            s->in_use = 1;
            return s->slot;
        }
    g.scratch_total += size;
    g.scratch_size += size;
    AddrMode* slot = cc_amode_frame(g, -(g.scratch_total + g.c.locals_size));
    // The slot is recorded for reuse if the table has room. With a full table it is still
    // returned, but cc_temp_free will not find it, so its bytes stay taken for the rest of the
    // function.
    for (ScratchSlot*& s : g.scratch)
        if (!s) {
            s = cc_new<ScratchSlot>(g.c);
            s->slot = slot;
            s->in_use = 1;
            s->size = static_cast<uint8_t>(size);
            break;
        }
    return slot;
}

void cc_temp_free(Cg& g, const AddrMode* slot) {
    // Slots are matched by pointer, so pass the record that cc_temp_alloc returned; a copy of it
    // frees nothing.
    for (ScratchSlot* s : g.scratch)
        if (s && s->slot == slot) {
            s->in_use = 0;
            return;
        }
}

AddrMode* cc_alloc_reg(Cg& g, int kind) {
    switch (kind) {
        case RK_B:
            return take_single(g, RK_B, am_ack);
        case RK_A:
            return take_single(g, RK_A, am_ack);
        case RK_X:
            return take_single(g, RK_X, am_xack);
        case RK_Y:
            return take_single(g, RK_Y, am_yack);
        // D is counted as its two halves, so B and A are saved and restored independently, each in
        // a 1-byte slot.
        case RK_D: {
            AddrMode* b = take_single(g, RK_B, am_ack);
            AddrMode* a = take_single(g, RK_A, am_ack);
            return cc_make_dreg(g, b, a);
        }
        case RK_YD: {
            AddrMode* d = cc_alloc_reg(g, RK_D);
            AddrMode* y = take_single(g, RK_Y, am_yack);
            return cc_make_ydpair(g, d, y);
        }
        default:
            cc_op_error(g, 9006, g.stmt, nullptr, kind);
            return cc_make_amode(g, nullptr, am_ack);
    }
}

AddrMode* cc_alloc_ptr_reg(Cg& g) {
    // X is chosen when it is free and also when both are taken, in which case it is saved. Y is
    // used when X is busy and Y is free.
    if (g.cnt_x == 0 || g.cnt_y != 0) return cc_alloc_reg(g, RK_X);
    return cc_alloc_reg(g, RK_Y);
}

// Tries D, Y and X in that order for a register that needs no save; when all are in use it settles
// for D, whose busy halves are then saved.
AddrMode* cc_alloc_word_reg(Cg& g) {
    if (g.cnt_b == 0 && g.cnt_a == 0) return cc_alloc_reg(g, RK_D);
    if (g.cnt_y == 0) return cc_alloc_reg(g, RK_Y);
    if (g.cnt_x == 0) return cc_alloc_reg(g, RK_X);
    return cc_alloc_reg(g, RK_D);
}

// Saves the value of the earlier holder, yet files it under the new holder and the depth that one
// is about to get. Releasing the new holder then finds the entry and brings the older value back.
void cc_spill_reg(Cg& g, AddrMode* holder, int kind) {
    if (kind != RK_B && kind != RK_A && kind != RK_X && kind != RK_Y) {
        cc_op_error(g, 9000, g.stmt, holder, kind);
        return;
    }
    // An entry left at this depth belongs to a holder that was given up without a release.
    const int depth = *counter(g, kind) + 1;
    for (SpillEntry& s : g.spill)
        if (s.holder && s.kind == kind && s.depth == depth) {
            cc_temp_free(g, s.slot);
            s = SpillEntry{};
        }
    SpillEntry* e = nullptr;
    for (SpillEntry& s : g.spill)
        if (!s.holder) {
            e = &s;
            break;
        }
    if (!e) {
        // A skipped save would lose the register's value: report it.
        cc_op_error(g, 9003, g.stmt, holder, kind);
        return;
    }
    e->kind = kind;
    e->depth = depth;
    e->holder = holder;
    e->slot = cc_temp_alloc(g, kind == RK_B || kind == RK_A ? 1 : 2);
    cc_emit(g, g.stmt, op_store, kind, e->slot, nullptr);
}

namespace {

// Gives back what the holder of `kind` at `depth` saved; 1 when something was reloaded.
int restore(Cg& g, int kind, int depth) {
    for (SpillEntry& e : g.spill) {
        if (!e.holder || e.kind != kind || e.depth != depth) continue;
        // The reload would alter the condition codes, so they are kept on the stack around it. The
        // depth record is raised after the push and lowered before the pull, so the load between
        // them sees the adjusted stack depth.
        if (g.keep_flags) {
            cc_emit(g, g.stmt, op_pushreg, RK_CCR, nullptr, nullptr);
            cc_append_insn_stmt(g, g.stmt, op_push_depth, 1, nullptr, nullptr);
        }
        cc_emit(g, g.stmt, op_load, e.kind, e.slot, nullptr);
        if (g.keep_flags) {
            cc_append_insn_stmt(g, g.stmt, op_push_depth, -1, nullptr, nullptr);
            cc_emit(g, g.stmt, op_pullreg, RK_CCR, nullptr, nullptr);
        }
        AddrMode* slot = e.slot;
        e = SpillEntry{};
        cc_release(g, slot);
        return 1;
    }
    return 0;
}

}  // namespace

int cc_restore_reg(Cg& g, AddrMode* holder) {
    // Depth 0 is a record without a counted register and -1 a released one; neither has anything
    // to reload.
    if (!holder || holder->depth <= 0) return 0;
    return restore(g, holder->reg, holder->depth);
}

// Depth -1 marks a record as released, which makes a second release a no-op and keeps the counts
// from dropping twice. The mark is per record, so when several records describe one register, just
// one may be released as its holder.
void cc_release(Cg& g, AddrMode* p) {
    if (!p || p->depth < 0) return;
    switch (p->mode) {
        case am_ack:
            if (p->reg == RK_D) {
                cc_release(g, p->low);
                cc_release(g, p->high);
            } else if (p->reg == RK_A) {
                cc_restore_reg(g, p);
                --g.cnt_a;
            } else if (p->reg == RK_B) {
                cc_restore_reg(g, p);
                --g.cnt_b;
            } else if (p->reg != 0 || p->depth != 0) {
                cc_op_error(g, 9002, g.stmt, p, p->reg);
            }
            break;
        case am_dack:
            cc_release(g, p->low);
            cc_release(g, p->high);
            break;
        // A holder that caused a save gives the register back; without a save nothing is written.
        case am_xreg:
        case am_xack:
        case am_ixack:
            // RK_X is passed rather than p->reg, since a record with a depth counts as a holder
            // even if it does not name the register. One with depth 0 and another reg is a bare
            // operand and leaves the count alone.
            if (p->depth > 0) restore(g, RK_X, p->depth);
            if (p->reg == RK_X || p->depth > 0) --g.cnt_x;
            break;
        case 6:
        case am_yack:
        case am_iyack:
            if (p->depth > 0) restore(g, RK_Y, p->depth);
            if (p->reg == RK_Y || p->depth > 0) --g.cnt_y;
            break;
        case am_loc:
            cc_temp_free(g, p);
            break;
        case am_dxack:
        case am_idxack:
            // This one record stands for the index and both halves of D, so three counts drop at
            // once; low and high are not released from here.
            cc_restore_reg(g, p);
            --g.cnt_x;
            --g.cnt_a;
            --g.cnt_b;
            break;
        case am_autoinc:
            cc_restore_reg(g, p);
            if (p->reg == RK_X)
                --g.cnt_x;
            else if (p->reg == RK_Y)
                --g.cnt_y;
            else
                cc_op_error(g, 9008, g.stmt, p, p->reg);
            break;
        default:
            break;
    }
    p->depth = -1;
}

// Moves ownership of a register between records without changing the counts or emitting code. The
// depth goes along because restore searches by it, and from ends up released. Any depth that to
// had is overwritten, so it must not hold a register of its own.
void cc_hand_over(Cg& g, AddrMode* from, AddrMode* to) {
    if (!from || !to || from == to) return;
    for (SpillEntry& e : g.spill)
        if (e.holder == from) e.holder = to;
    to->depth = from->depth;
    from->depth = -1;
}

namespace {

constexpr int kParkKinds[4] = {RK_B, RK_A, RK_X, RK_Y};

}  // namespace

// Saves the current contents of the held registers, then presents an empty register state: counts
// at 0 and no spill entries. Older values already lie in their own slots, so for those just the
// table entries move to h, for cc_unpark_held to merge back.
void cc_park_held(Cg& g, StmtNode* st, HeldRegs* h) {
    for (int i = 0; i < 4; ++i) {
        int* cnt = counter(g, kParkKinds[i]);
        h->counts[i] = *cnt;
        // An unheld register leaves h->slots[i] as it came in, and cc_unpark_held reads null there
        // as nothing to reload, so the slots must start out null.
        if (*cnt == 0) continue;
        h->slots[i] = cc_temp_alloc(g, kParkKinds[i] == RK_B || kParkKinds[i] == RK_A ? 1 : 2);
        cc_emit(g, st, op_store, kParkKinds[i], h->slots[i], nullptr);
        *cnt = 0;
    }
    for (int i = 0; i < kSpillEntries; ++i) {
        h->spill[i] = g.spill[i];
        g.spill[i] = SpillEntry{};
    }
}

AddrMode* cc_unpark_held(Cg& g, StmtNode* st, HeldRegs* h, AddrMode* value, int size) {
    bool clash = false;
    // A clash is a register that has a parked value and is also in use now, for instance D parked
    // and the new result in D.
    for (int i = 0; i < 4; ++i) clash |= h->slots[i] && *counter(g, kParkKinds[i]) != 0;
    if (clash && value) {
        AddrMode* v = value->mode == am_ack || value->mode == am_dack
                          ? value
                          : cc_load_acc(g, value, size, st);
        // The value goes to a scratch slot before the reloads below overwrite its register, so the
        // caller must carry on with the returned operand, not the one it passed in.
        AddrMode* slot = cc_temp_alloc(g, size);
        if (size == 4) {
            cc_emit(g, st, op_storehigh, RK_Y, slot, nullptr);
            cc_emit(g, st, op_storelow, RK_D, slot, nullptr);
        } else {
            cc_emit(g, st, op_store, size == 1 ? RK_B : RK_D, slot, nullptr);
        }
        cc_release(g, v);
        value = slot;
    }
    // Counts are added, not assigned, so a value sitting in a register that was not parked keeps
    // its own count.
    for (int i = 0; i < 4; ++i) {
        *counter(g, kParkKinds[i]) += h->counts[i];
        if (!h->slots[i]) continue;
        cc_emit(g, st, op_load, kParkKinds[i], h->slots[i], nullptr);
        cc_temp_free(g, h->slots[i]);
    }
    for (int i = 0; i < kSpillEntries; ++i)
        if (h->spill[i].holder) {
            for (SpillEntry& e : g.spill)
                if (!e.holder) {
                    e = h->spill[i];
                    break;
                }
        }
    return value;
}

namespace {

// LEAX/LEAY by the step of an auto-increment operand, then the register back to its variable.
void advance_autoinc(Cg& g, AddrMode* p, StmtNode* st, int bytes) {
    // bytes is the size of the access and p->step gives just the direction: a negative step with 4
    // bytes moves the register by -4.
    int step = p->step < 0 ? -bytes : bytes;
    if (p->reg == RK_Y)
        cc_emit(g, st, op_leay, RK_Y, cc_amode_imm(g, step), nullptr);
    else
        cc_emit(g, st, op_leax, step, nullptr, nullptr);
    if (p->origin) cc_emit(g, st, op_store, p->reg, p->origin, nullptr);
}

}  // namespace

// Brings a 4-byte operand into the Y:D pair, high half in Y and low half in D, and releases p. A
// pair that is already loaded comes back unchanged; a null operand is reported and yields a pair
// with nothing loaded.
AddrMode* cc_load_long(Cg& g, AddrMode* p, StmtNode* st) {
    if (!p) {
        cc_internal_error(g.c, kCiNoOperand);
        return cc_alloc_reg(g, RK_YD);
    }
    if (p->mode == am_dack) return p;
    if (p->mode == am_dxack || p->mode == am_idxack) {
        // the operand's address into X: D+X for D,X, the word there for [D,X]
        AddrMode* a = cc_copy_amode(g, p);
        a->mode = p->mode == am_dxack ? am_dxsum : am_dxack;
        cc_emit(g, st, op_lea, RK_X, a, nullptr);
        // D was the index and is done with once LEAX has read it. Released here, it can be taken
        // by the pair below without saving a dead offset.
        cc_release(g, p->high);
        if (!p->low) {
            cc_internal_error(g.c, kCiNoOperand);
            p = cc_alloc_reg(g, RK_X);
        } else {
            AddrMode* x = cc_copy_amode(g, p->low);
            x->mode = am_xack;
            x->leaf = cc_const_leaf(g, 0);
            x->low = nullptr;
            // X passes to a plain 0,X record, which the rest of the function loads from like other
            // memory operands and releases at the end.
            cc_hand_over(g, p->low, x);
            p = x;
        }
    }
    AddrMode* pair = cc_alloc_reg(g, RK_YD);
    if (p->mode == am_locind || p->mode == am_globind) {
        cc_emit(g, st, op_lea, RK_Y, p, nullptr);
        AddrMode* y = cc_make_amode(g, nullptr, am_yack);
        // The low half comes first because Y is still the base address; loading the high half into
        // Y destroys it.
        cc_emit(g, st, op_loadlow, RK_D, y, nullptr);
        cc_emit(g, st, op_loadhigh, RK_Y, y, nullptr);
    } else if (p->mode == am_ixack) {
        // the pointer at n,X into Y (X stays for a store back), then the halves at 0,Y
        AddrMode* at = cc_copy_amode(g, p);
        at->mode = am_xack;
        cc_emit(g, st, op_load, RK_Y, at, nullptr);
        AddrMode* y = cc_make_amode(g, nullptr, am_yack);
        cc_emit(g, st, op_loadlow, RK_D, y, nullptr);
        cc_emit(g, st, op_loadhigh, RK_Y, y, nullptr);
    } else if (p->mode == am_autoinc) {
        cc_emit(g, st, op_loadhigh, RK_Y, p, nullptr);
        cc_emit(g, st, op_loadlow, RK_D, p, nullptr);
        advance_autoinc(g, p, st, 4);
    } else {
        // If the last two instructions stored this same operand from Y and D, both halves are
        // still in the registers and the loads are dropped. A save emitted by cc_alloc_reg above
        // would come after those stores, and the test then fails.
        InsnRecord* last = cc_last_insn(g);
        InsnRecord* before = last ? last->prev : nullptr;
        bool just_stored = last && before && last->op == op_storelow &&
                           before->op == op_storehigh && cc_same_operand(last->op1, p) &&
                           cc_same_operand(before->op1, p);
        if (!just_stored) {
            cc_emit(g, st, op_loadhigh, RK_Y, p, nullptr);
            cc_emit(g, st, op_loadlow, RK_D, p, nullptr);
        }
    }
    cc_release(g, p);
    return pair;
}

// Expects the value in Y:D and does not release it. As Y is taken by the high half, indirect
// targets are reached through X.
void cc_store_long(Cg& g, AddrMode* p, StmtNode* st) {
    if (!p) {
        cc_internal_error(g.c, kCiNoOperand);
        return;
    }
    AddrMode* target = p;
    AddrMode* x = nullptr;
    if (p->mode == am_locind || p->mode == am_globind) {
        x = cc_alloc_reg(g, RK_X);
        cc_emit(g, st, op_lea, RK_X, p, nullptr);
        target = x;
    } else if (p->mode == am_ixack) {
        // the two halves have no [n,X] form: the pointer into X (LDX n,X), then 0,X
        cc_emit(g, st, op_lea, RK_X, p, nullptr);
        target = cc_copy_amode(g, p);
        target->mode = am_xack;
        target->leaf = cc_const_leaf(g, 0);
    }
    // High before low is also the order that cc_load_long looks for when it skips a reload.
    cc_emit(g, st, op_storehigh, RK_Y, target, nullptr);
    cc_emit(g, st, op_storelow, RK_D, target, nullptr);
    if (p->mode == am_autoinc) advance_autoinc(g, p, st, 4);
    if (x) cc_release(g, x);
    cc_release(g, p);
}

// ---- loaders over expression trees ---------------------------------------------------------

namespace {

// Replaces a null operand by immediate 0 so that callers can read the mode at once. A missing
// callback or node is reported as well; a null result from the callback is not.
AddrMode* gen(Cg& g, ExprNode* node, uint32_t flags, StmtNode* st) {
    if (!g.gen_expr || !node) {
        cc_internal_error(g.c, kCiNoOperand);
        return cc_amode_imm(g, 0);
    }
    AddrMode* p = g.gen_expr(g, node, flags, st);
    return p ? p : cc_amode_imm(g, 0);
}

// The value at D+X (or [D,X]) into the D holder the operand has, which it gives back.
AddrMode* load_dx(Cg& g, AddrMode* p, int size, StmtNode* st) {
    AddrMode* d = p->high;
    if (size == 1 || size == 2) {
        cc_emit(g, st, op_load, size == 1 ? RK_B : RK_D, p, nullptr);
        cc_release(g, p->low);
        // Set by hand instead of through cc_release, which would also drop the counts of A and B,
        // while D lives on as the holder of the result.
        p->depth = -1;
        if (!d) return cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
        if (size == 1 && d->reg == RK_D) {
            // A byte needs just B, so the A half is given back and the B half returned.
            cc_release(g, d->high);
            return d->low ? d->low : d;
        }
        return d;
    }
    if (size == 4) {
        // the operand's address into X: D+X for D,X, the word there for [D,X]
        AddrMode* a = cc_copy_amode(g, p);
        a->mode = p->mode == am_dxack ? am_dxsum : am_dxack;
        cc_emit(g, st, op_lea, RK_X, a, nullptr);
        AddrMode* x0 = cc_make_amode(g, nullptr, am_xack);
        cc_emit(g, st, op_loadlow, RK_D, x0, nullptr);
        AddrMode* y = cc_alloc_reg(g, RK_Y);
        cc_emit(g, st, op_loadhigh, RK_Y, x0, nullptr);
        // X is the base for both halves, so it is released after the second load; a restore before
        // that would change the address.
        cc_release(g, p->low);
        p->depth = -1;
        return cc_make_ydpair(g, d ? d : cc_alloc_reg(g, RK_D), y);
    }
    cc_op_error(g, 4001, st, p, size);
    return p;
}

bool is_plain_operand(uint32_t m) {
    return m == am_ack || m == am_dack || m == am_adrloc || m == am_loc || m == am_adrglob ||
           m == am_glob || m == am_imm || m == am_locind || m == am_globind;
}

}  // namespace

// Builds a record with offset 0 and the given mode that takes over X from p. The hand-over
// matters: with a bare copy, two records would claim the same X count.
AddrMode* cc_x_holder_copy(Cg& g, AddrMode* p, uint32_t mode) {
    AddrMode* x = p->low ? cc_copy_amode(g, p->low) : cc_alloc_reg(g, RK_X);
    if (p->low) cc_hand_over(g, p->low, x);
    x->mode = mode;
    x->low = x->high = x->origin = nullptr;
    x->leaf = cc_const_leaf(g, 0);
    x->reg = RK_X;
    return x;
}

// LEAX puts D+X into X, which removes the D index: D+X becomes the address in X, D,X becomes 0,X
// and [D,X] becomes [0,X]. D is given back after LEAX has read it.
AddrMode* cc_dx_on_x(Cg& g, AddrMode* p, StmtNode* st) {
    AddrMode* a = cc_copy_amode(g, p);
    a->mode = am_dxsum;
    cc_emit(g, st, op_lea, RK_X, a, nullptr);
    cc_release(g, p->high);
    return cc_x_holder_copy(g, p,
                            p->mode == am_dxsum   ? am_xreg
                            : p->mode == am_dxack ? am_xack
                                                  : am_ixack);
}

// Returns an operand that names the place, not its loaded value; for OP_BITS that is the place of
// the left operand. Forms indexed by D are folded onto X, which leaves D free for the value.
AddrMode* cc_gen_address(Cg& g, ExprNode* node, StmtNode* st) {
    if (node && node->op == OP_BITS && node->left) node = node->left;
    AddrMode* p = gen(g, node, F_ALL, st);
    switch (p->mode) {
        case am_ack: {
            AddrMode* x = cc_alloc_reg(g, RK_X);
            // The address was computed in D, so TFR copies it to X before D is released. am_xreg
            // then says that X is the address itself, where am_xack would mean the memory it
            // points to.
            cc_emit(g, st, op_tfr, 2, nullptr, nullptr);
            cc_release(g, p);
            x->mode = am_xreg;
            return x;
        }
        case am_xreg:
        case am_xack:
        case am_ixack:
        case am_yack:
        case am_iyack:
        case am_adrloc:
        case am_loc:
        case am_locind:
        case am_adrglob:
        case am_glob:
        case am_globind:
        case am_imm:
        case am_autoinc:
        case am_tos:
            return p;
        case am_dxsum:
        case am_dxack:
        case am_idxack:
            return cc_dx_on_x(g, p, st);
        default:
            cc_release(g, p);
            cc_op_error(g, 2000, st, p, node ? node->size : 0);
            return p;
    }
}

// Returns the value either as a plain operand that an instruction can use directly or loaded into
// B, D or Y:D by size. A size that cannot be loaded is reported and the operand comes back
// unloaded.
AddrMode* cc_gen_value(Cg& g, ExprNode* node, StmtNode* st) {
    // F_XREG: a post-increment operand is welcome, it is loaded and written back below.
    AddrMode* p = gen(g, node, F_ALL | F_XREG, st);
    int size = node ? node->size : 0;
    if (is_plain_operand(p->mode)) return p;
    auto load_acc = [&](AddrMode* from) -> AddrMode* {
        if (size != 1 && size != 2 && size != 4) {
            cc_op_error(g, 4001, st, from, size);
            return from;
        }
        return cc_load_acc(g, from, size, st);
    };
    switch (p->mode) {
        case am_xreg: {
            AddrMode* d = cc_alloc_reg(g, RK_D);
            // Here the value is the address itself. A base record still carries an offset, which
            // LEAX adds to X first, as TFR would copy X without it.
            if (p->low) {
                AddrMode* base = cc_make_amode(g, nullptr, am_xack);
                base->leaf = p->low->leaf;
                cc_emit(g, st, op_leax, 0, base, nullptr);
            }
            cc_emit(g, st, op_tfr, 1, nullptr, nullptr);
            cc_release(g, p);
            return d;
        }
        case am_xack:
            return load_acc(p);
        case am_ixack:
            if (size == 4) {
                cc_emit(g, st, op_load, RK_X, p, nullptr);
                AddrMode* x = cc_copy_amode(g, p);
                x->mode = am_xack;
                x->leaf = cc_const_leaf(g, 0);
                return cc_load_long(g, x, st);
            }
            return load_acc(p);
        case am_dxsum: {
            AddrMode* a = cc_copy_amode(g, p);
            // X serves as workspace for the sum because the operand already holds it; the sum then
            // goes back to D, whose holder becomes the result.
            cc_emit(g, st, op_lea, RK_X, a, nullptr);
            cc_emit(g, st, op_tfr, 1, nullptr, nullptr);
            cc_release(g, p->low);
            return p->high ? p->high : cc_alloc_reg(g, RK_D);
        }
        case am_dxack:
        case am_idxack:
            return load_dx(g, p, size, st);
        case am_autoinc: {
            if (size == 4) return cc_load_long(g, p, st);
            if (size != 1 && size != 2) {
                cc_op_error(g, 4001, st, p, size);
                return p;
            }
            AddrMode* r = cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
            cc_emit(g, st, op_load, r->reg, p, nullptr);
            // For 1 or 2 bytes the load itself steps the pointer, so just the write-back remains.
            // It precedes the release, which may reload the register.
            if (p->origin) cc_emit(g, st, op_store, p->reg, p->origin, nullptr);
            cc_release(g, p);
            return r;
        }
        default:
            cc_op_error(g, 4001, st, p, size);
            return p;
    }
}

AddrMode* cc_gen_in_acc(Cg& g, ExprNode* node, StmtNode* st) {
    AddrMode* p = cc_gen_value(g, node, st);
    if (p->mode == am_ack || p->mode == am_dack) return p;
    // Size 1 ends in B, 4 and up in Y:D and the rest in D. A missing node counts as 2 bytes, so
    // the immediate 0 from gen lands in D.
    int size = node ? node->size : 2;
    if (size >= 4) return cc_load_long(g, p, st);
    AddrMode* r = cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
    cc_emit(g, st, op_load, r->reg, p, nullptr);
    r->symbol = p->symbol;
    cc_release(g, p);
    return r;
}

AddrMode* cc_gen_xmem(Cg& g, ExprNode* node, StmtNode* st) {
    AddrMode* p = cc_gen_address(g, node, st);
    if (p->mode == am_xack) return p;
    if (p->mode == am_xreg) {
        AddrMode* x = cc_make_amode(g, p, am_xack);
        x->reg = RK_X;
        x->symbol = p->symbol;
        // X already holds the address, so no load is needed: the new record reads it as memory at
        // X and takes over the count.
        cc_hand_over(g, p, x);
        return x;
    }
    AddrMode* x = cc_alloc_reg(g, RK_X);
    cc_emit(g, st, op_load, RK_X, p, nullptr);
    // Remembers where the pointer came from; p is not released here.
    x->origin = p;
    return x;
}

// Each path ends with the pointer itself in X. If X is the base of p, it is overwritten in place,
// which avoids taking X a second time and saving a base that is no longer needed.
AddrMode* cc_load_xptr(Cg& g, AddrMode* p, StmtNode* st) {
    if (p->mode == am_xreg) return p;
    if (p->mode == am_xack || p->mode == am_ixack) {
        // LDX n,X: the X count goes with the new record.
        cc_emit(g, st, op_load, RK_X, p, nullptr);
        AddrMode* x = cc_make_amode(g, p, am_xreg);
        x->reg = RK_X;
        cc_hand_over(g, p, x);
        return x;
    }
    AddrMode* x = cc_alloc_reg(g, RK_X);
    cc_emit(g, st, op_load, RK_X, p, nullptr);
    x->mode = am_xreg;
    x->origin = p;
    cc_release(g, p);
    return x;
}

// Emits the transfer and leaves the counts alone, so the caller must already hold the target
// register; p is not released either.
void cc_load_pointer(Cg& g, StmtNode* st, int kind, AddrMode* p) {
    if (p && p->mode == am_ack && p->reg == RK_D && (kind == RK_X || kind == RK_Y)) {
        cc_emit(g, st, op_tfr, kind == RK_X ? 2 : 7, nullptr, nullptr);  // TFR D,X or D,Y
    } else if (p && p->mode == am_adrloc) {
        AddrMode* slot = cc_copy_amode(g, p);
        // A local's address is computed, not loaded. LEA needs the memory form of the operand, so
        // a copy is switched to am_loc and p keeps its mode.
        slot->mode = am_loc;
        cc_emit(g, st, op_lea, kind, slot, nullptr);
    } else {
        cc_emit(g, st, op_load, kind, p, nullptr);
    }
}

AddrMode* cc_load_acc(Cg& g, AddrMode* from, int size, StmtNode* st) {
    // D is already part of these operands, so load_dx reuses its holder; taking D afresh would
    // save the index as if it were a value still needed.
    if (from && (from->mode == am_dxack || from->mode == am_idxack))
        return load_dx(g, from, size, st);
    if (size == 4) return cc_load_long(g, from, st);
    // Taken before the load, so that a save of the old contents is emitted ahead of the
    // instruction that overwrites them.
    AddrMode* r = cc_alloc_reg(g, size == 1 ? RK_B : RK_D);
    cc_emit(g, st, op_load, r->reg, from, nullptr);
    r->symbol = from ? from->symbol : nullptr;
    cc_release(g, from);
    return r;
}

AddrMode* cc_gen_xptr(Cg& g, ExprNode* node, StmtNode* st) {
    return cc_load_xptr(g, cc_gen_address(g, node, st), st);
}

}  // namespace ccomp
