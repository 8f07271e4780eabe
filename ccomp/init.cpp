// Initialisers. One walk reads the initialiser against the object's type with C's brace rules
// (nested lists, brace elision, strings for char arrays) and hands every scalar and string, with
// its byte offset, to a sink: static data is written as it comes, with zero fill and bit fields
// packed into their units; an automatic aggregate is copied from a constant image, and the
// values known only at run time are assigned after the copy.
#include <cstring>
#include <vector>

#include "ccomp/output.h"
#include "ccomp/sld.h"

namespace ccomp {

namespace {

bool is_array_type(const TypeRecord* t) { return t->kind == TK_PTR && t->array; }
bool is_char_array(const TypeRecord* t) {
    return is_array_type(t) && t->base && (t->base->kind == TK_CHAR || t->base->kind == TK_UCHAR);
}
bool is_aggregate(const TypeRecord* t) {
    return t->kind == TK_STRUCT || t->kind == TK_UNION || is_array_type(t);
}
bool is_scalar(const TypeRecord* t) {
    return cc_is_arith_kind(t->kind) || t->kind == TK_BITS || t->kind == TK_FARPTR ||
           (t->kind == TK_PTR && !t->array);
}
bool at_list_end(const Cc& c) { return c.tok == T_RBRACE || c.tok == T_SEMI || c.tok == T_EOF; }

// A longer run of zeros is one reservation line: the assembler fills it with zeros.
constexpr int kZeroRunBytes = 16;

void zero_fill(Cc& c, int bytes) {
    if (bytes <= 0) return;
    if (bytes > kZeroRunBytes) {
        cc_out_line(c, "\tRMB\t$%X", static_cast<unsigned>(bytes));
        return;
    }
    for (int i = 0; i < bytes; ++i) cc_out_fcb(c, 0);
}

// Skips to the '}' that closes the current list (nested braces counted; not consumed), or to
// a ';' outside braces when that '}' is missing.
void skip_to_close(Cc& c) {
    int depth = 0;
    while (c.tok != T_EOF) {
        if (c.tok == T_LBRACE) ++depth;
        if (c.tok == T_RBRACE) {
            if (depth == 0) return;
            --depth;
        }
        if (c.tok == T_SEMI && depth == 0) return;
        cc_next_token(c);
    }
}

// After a failed initialiser: the rest of it up to the next ',' or ';' outside braces.
void skip_rest(Cc& c) {
    int depth = 0;
    while (c.tok != T_EOF) {
        if (depth == 0 && (c.tok == T_COMMA || c.tok == T_SEMI)) return;
        if (c.tok == T_LBRACE) ++depth;
        if (c.tok == T_RBRACE && --depth < 0) return;
        cc_next_token(c);
    }
}

// An address constant (the address of a label or global, such an address plus or minus an
// integer constant, or a number) with the casts between pointers and integers removed; none
// when the simplified tree is not one.
ExprNode* address_constant(ExprNode* e) {
    auto addressish = [](int k) {
        return k == TK_LONG || k == TK_ULONG || cc_is_pointer_kind(k) || cc_is_integer_kind(k);
    };
    ExprNode* core = e;
    for (int i = 0; i < kMaxTreeDepth && core->op == OP_CAST && core->left &&
                    addressish(core->kind) && addressish(core->left->kind);
         ++i)
        core = core->left;
    auto is_addr = [](const ExprNode* n) { return n->op == OP_LABEL || n->op == OP_GLOBAL; };
    bool ok = core->op == OP_ICONST || core->op == OP_FCONST || is_addr(core) ||
              ((core->op == OP_ADD || core->op == OP_SUB) && core->left && core->right &&
               ((is_addr(core->left) && core->right->op == OP_ICONST) ||
                (core->op == OP_ADD && core->left->op == OP_ICONST && is_addr(core->right))));
    if (!ok) return nullptr;
    core->kind = e->kind;
    core->size = e->size;
    if (core->op == OP_ADD && core->left->op == OP_ICONST) std::swap(core->left, core->right);
    return core;
}

// The kind a scalar's value is read as (a bit field's declared type).
int value_kind(const TypeRecord* t) {
    return t->kind == TK_BITS && t->base ? t->base->kind : t->kind;
}

// A scalar's constant value: integers and floating bits in `value`, an address in `addr`.
struct ConstValue {
    int32_t value = 0;
    ExprNode* addr = nullptr;
};

// The constant a simplified tree gives a scalar of type t; false when it is not one.
bool constant_of(ExprNode* e, const TypeRecord* t, ConstValue* out) {
    int k = value_kind(t);
    if (k == TK_FLOAT || k == TK_DOUBLE) {
        double d = 0;
        if (!cc_tree_float(e, &d)) return false;
        out->value = static_cast<int32_t>(cc_float_bits(d));
        return true;
    }
    if (cc_is_integer_kind(k)) return cc_tree_unsigned(e, &out->value);
    ExprNode* a = address_constant(e);
    if (!a) return false;
    a->size = 2;
    if (a->op == OP_ICONST || a->op == OP_FCONST) out->value = a->value;
    out->addr = a;
    return true;
}

// False when no folding can make the tree a constant: it reads or changes an object (but a
// const scalar with a known value) or calls a function.
bool foldable(const ExprNode* n, int depth = 0) {
    if (!n || depth > kMaxTreeDepth) return true;
    switch (n->op) {
        case OP_IND:
            return n->left && n->left->op == OP_GLOBAL && n->left->sym &&
                   (n->left->sym->flags & SF_CONST_INIT);
        case OP_BITS:
        case OP_CALL:
        case OP_FRAME:
        case OP_SVAL:
        case OP_POSTINC:
        case OP_POSTDEC:
            return false;
        default:
            if (n->op == OP_ASSIGN || n->op == OP_SASSIGN || cc_is_compound_assign(n->op))
                return false;
            return foldable(n->left, depth + 1) && foldable(n->right, depth + 1);
    }
}

// Writes an object's data in offset order: zero bytes for the gaps, bit fields packed into
// their storage units (high byte first). With `labeled` the first datum carries the label.
class DataWriter {
  public:
    DataWriter(Cc& c, const SymbolRecord* sym, bool labeled, bool write)
        : c_(c), sym_(sym), label_(labeled), write_(write) {}

    void scalar(int offset, const TypeRecord* t, const ConstValue& v) {
        if (t->kind == TK_BITS) {
            if (unit_offset_ != offset) {
                fill_to(offset);
                unit_offset_ = offset;
                unit_size_ = t->size;
                unit_ = 0;
            }
            uint32_t mask = t->bit_width >= 32 ? 0xFFFFFFFFu : (1u << t->bit_width) - 1;
            unit_ |= (static_cast<uint32_t>(v.value) & mask) << t->bit_pos;
            return;
        }
        fill_to(offset);
        put(t->size, static_cast<uint32_t>(v.value), v.addr);
        written_ = offset + t->size;
    }

    void bytes(int offset, const char* p, int n) {
        fill_to(offset);
        if (write_)
            for (int i = 0; i < n; ++i) cc_out_fcb(c_, static_cast<unsigned char>(p[i]));
        written_ = offset + n;
    }

    void finish(int size) { fill_to(size); }

  private:
    void fill_to(int offset) {
        if (unit_offset_ >= 0) {
            int at = unit_offset_;
            unit_offset_ = -1;
            fill_to(at);
            put(unit_size_, unit_, nullptr);
            written_ = at + unit_size_;
        }
        if (offset > written_ && write_) zero_fill(c_, offset - written_);
        if (offset > written_) written_ = offset;
    }

    // One datum of 1, 2 or 4 bytes: the value, or the address when there is one.
    void put(int size, uint32_t value, const ExprNode* addr) {
        bool first = label_;
        label_ = false;
        if (!write_) return;
        if (size == 1) {
            if (first)
                cc_out_labeled_fcb_value(c_, sym_, value);
            else
                cc_out_fcb(c_, value);
        } else if (size == 2 && addr) {
            if (first)
                cc_out_labeled_fdb(c_, sym_, addr);
            else
                cc_out_fdb(c_, addr);
        } else if (size == 2) {
            if (first)
                cc_out_labeled_fdb_value(c_, sym_, value);
            else
                cc_out_fdb_value(c_, value);
        } else {
            if (first)
                cc_out_labeled_fqb_value(c_, sym_, value);
            else
                cc_out_fqb_value(c_, value);
        }
    }

    Cc& c_;
    const SymbolRecord* sym_;
    bool label_;
    bool write_;
    int written_ = 0;
    int unit_offset_ = -1, unit_size_ = 0;
    uint32_t unit_ = 0;
};

// Receives the values of one initialiser from the walk.
class InitSink {
  public:
    virtual ~InitSink() = default;
    // Reads the value of a scalar of type t at `offset`; false when there is none.
    virtual bool scalar(int offset, TypeRecord* t) = 0;
    // The current string token for a char array of `size` bytes at `offset`.
    virtual void string(int offset, const char* bytes, int size) = 0;
    // A struct or union at `offset` without braces: true when the next value is one of its
    // type, which then initialises it whole; otherwise that value is the first scalar's.
    virtual bool whole_value(int /*offset*/, TypeRecord* /*t*/) { return false; }
    // A value read by whole_value waits for the first scalar.
    virtual bool value_waiting() const { return false; }
};

// C's initialiser rules: a list in braces initialises one object; without braces a
// sub-aggregate takes as many values of the enclosing list as it has scalars.
class InitWalk {
  public:
    InitWalk(Cc& c, InitSink& sink) : c_(c), sink_(sink) {}

    // The object of type t at offset 0; its size (an array of unknown size takes it from the
    // list), -1 after an error that stopped the walk.
    int run(TypeRecord* t) {
        if (is_aggregate(t) && c_.tok != T_LBRACE && !(is_char_array(t) && c_.tok == T_STRING)) {
            if (!is_array_type(t) && sink_.whole_value(0, t)) return t->size;
            cc_error(c_, M_ILLEGAL_INITIALIZATION_39);
            if (sink_.value_waiting()) return -1;  // a value of another type
        }
        if (!object(t, 0)) return -1;
        return t->size;
    }

  private:
    bool object(TypeRecord* t, int offset) {
        NestGuard guard(c_);
        if (!t || (!is_scalar(t) && !is_aggregate(t))) {
            cc_error(c_, M_ILLEGAL_INITIALIZATION_39);
            return false;
        }
        if (is_char_array(t) && c_.tok == T_STRING) return string(t, offset);
        if (c_.tok != T_LBRACE) {
            if (is_scalar(t)) return sink_.scalar(offset, t);
            if (!is_array_type(t) && sink_.whole_value(offset, t)) return true;
            return elements(t, offset);
        }
        cc_next_token(c_);
        bool ok;
        if (is_char_array(t) && c_.tok == T_STRING)
            ok = string(t, offset);
        else if (is_scalar(t))
            ok = at_list_end(c_) ? sink_.scalar(offset, t) : object(t, offset);
        else
            ok = elements(t, offset);
        if (!ok) {
            skip_to_close(c_);
            if (c_.tok == T_RBRACE) cc_next_token(c_);
            short_ = false;
            return false;
        }
        close_list();
        return true;
    }

    // Ends a list in braces: a trailing ',', then '}'; more values report message 31 once.
    void close_list() {
        if (c_.tok == T_COMMA) {
            cc_next_token(c_);
            comma_ = true;
        }
        if (!at_list_end(c_)) {
            cc_error(c_, M_TOO_MANY_INITIALIZERS);
            skip_to_close(c_);
            short_ = false;
            warned_ = true;  // the initialiser is wrong already
        }
        if (short_ && !comma_ && !warned_) {
            cc_error(c_, M_INCOMPLETE_INITIALIZATION);
            warned_ = true;  // once for the whole initialiser
        }
        short_ = false;
        comma_ = false;
        if (c_.tok == T_RBRACE)
            cc_next_token(c_);
        else
            cc_error(c_, M_EXPECTED_62);
    }

    // The elements or members of an aggregate, as far as the list goes.
    bool elements(TypeRecord* t, int offset) {
        const bool array = is_array_type(t);
        if (array && (!t->base || t->base->size <= 0)) {
            cc_error(c_, M_ILLEGAL_INITIALIZATION_39);
            return false;
        }
        const bool unknown = array && (t->count < 0 || t->size <= 0);
        SymbolRecord* m = array ? nullptr : t->members.first;
        int n = 0;
        for (;; ++n) {
            if (array ? !unknown && n * t->base->size >= t->size : !m) break;
            if (t->kind == TK_UNION && n > 0) break;
            if (n > 0) {
                if (c_.tok != T_COMMA) break;
                cc_next_token(c_);
                comma_ = true;
            }
            const bool waiting = sink_.value_waiting();
            if (at_list_end(c_) && !waiting) break;
            comma_ = false;
            int line = c_.tok_line0, col = c_.tok_col0;
            bool ok = array ? object(t->base, offset + n * t->base->size)
                            : object(m->type, offset + m->value);
            if (!ok) return false;
            if (!waiting && line == c_.tok_line0 && col == c_.tok_col0) {  // nothing read
                cc_error(c_, M_ILLEGAL_INITIALIZATION_39);
                return false;
            }
            if (!array) m = m->next;
        }
        bool full = array                 ? unknown || n * t->base->size >= t->size
                    : t->kind == TK_UNION ? n > 0 || !m
                                          : !m;
        if (!full) short_ = true;
        if (unknown) {
            t->count = n;
            t->size = n * t->base->size;
        }
        return true;
    }

    bool string(TypeRecord* t, int offset) {
        int len = c_.str_len;
        if (t->count < 0 || t->size <= 0) {
            t->size = len + 1;
            t->count = len + 1;
        } else if (len > t->size) {
            cc_error(c_, M_TOO_MANY_INITIALIZERS);  // as long as the array: no terminating zero
        }
        sink_.string(offset, c_.tok_text.data(), len < t->size ? len : t->size);
        cc_next_token(c_);
        return true;
    }

    Cc& c_;
    InitSink& sink_;
    bool short_ = false;  // a list ended before its object was full
    bool comma_ = false;  // the last token the lists read was a ','
    bool warned_ = false;
};

// The type whose first scalar comes first: a union stands for its first member.
const TypeRecord* leading_type(const TypeRecord* t) {
    for (int i = 0; i < kMaxTreeDepth && t && t->kind == TK_UNION && t->members.first; ++i)
        t = t->members.first->type;
    return t;
}

// Static data: every value must be a constant; it is written as it is read.
class StaticSink : public InitSink {
  public:
    StaticSink(Cc& c, SymbolRecord* sym, bool write)
        : c_(c), sym_(sym), data_(c, sym, label_on_datum(sym->type), write) {
        if (write && !label_on_datum(sym->type)) cc_out_data_label(c, sym);
    }

    bool scalar(int offset, TypeRecord* t) override {
        int k = value_kind(t);
        if (k == TK_FARPTR) {  // no data form for a 3-byte address
            cc_error(c_, M_ILLEGAL_INITIALIZATION_39);
            return false;
        }
        bool is_float = k == TK_FLOAT || k == TK_DOUBLE;
        bool is_pointer = !is_float && !cc_is_integer_kind(k);
        ExprNode* e = nullptr;
        if (!cc_assign_or_none(c_, &e) || !e) {
            cc_error(c_, is_pointer ? M_SYNTAX_ERROR
                         : is_float ? M_ILLEGAL_FLOATING_POINT_CONSTANT
                                    : M_ILLEGAL_CONSTANT_INTEGER_EXPRESSION);
            if (!at_list_end(c_) && c_.tok != T_COMMA) cc_next_token(c_);
            return false;
        }
        // Once the unit has errors nothing is folded: a constant expression then looks like
        // none, and only a tree no folding could help is sure to be wrong.
        const bool folded = c_.errors == 0;
        cc_simplify_expr(c_, &e);
        ConstValue v;
        if (!constant_of(e, t, &v)) {
            if (folded || !foldable(e))
                cc_error(c_, is_pointer ? M_SYNTAX_ERROR
                             : is_float ? M_FLOATING_POINT_CONSTANT_EXPECTED
                                        : M_CONSTANT_EXPRESSION_EXPECTED);
            v = ConstValue{};
        }
        sym_->init_value = cc_is_integer_kind(k) ? cc_truncate_to_kind(v.value, k) : v.value;
        // A read of a const scalar becomes its value; an address is no number to fold.
        if (sym_->is_const && (!v.addr || v.addr->op == OP_ICONST)) sym_->flags |= SF_CONST_INIT;
        data_.scalar(offset, t, v);
        return true;
    }

    void string(int offset, const char* bytes, int size) override {
        data_.bytes(offset, bytes, size);
    }

    void finish(int size) { data_.finish(size); }

  private:
    static bool label_on_datum(const TypeRecord* t) {
        const TypeRecord* lead = leading_type(t);
        return lead && is_scalar(lead) && lead->kind != TK_BITS;
    }

    Cc& c_;
    SymbolRecord* sym_;
    DataWriter data_;
};

ExprNode* frame_slot(Cc& c, SymbolRecord* sym) {
    ExprNode* addr = cc_make_node(c, OP_FRAME, nullptr, nullptr);
    addr->sym = sym;
    addr->value = sym->value;
    addr->kind = TK_PTR;
    addr->size = 2;
    return addr;
}

void append_init(Cc& c, const SymbolRecord* sym, ExprNode* as) {
    const SourcePosition* at = sym->pos;
    c.pending_init.push_back({as, at ? at->line0 : 0, at ? at->col0 : 0});
}

// An automatic object: the constants go into an image the object is copied from, the other
// values are assigned after the copy; a scalar object is one assignment.
class AutoSink : public InitSink {
  public:
    AutoSink(Cc& c, SymbolRecord* sym) : c_(c), sym_(sym), image_(is_aggregate(sym->type)) {}

    bool scalar(int offset, TypeRecord* t) override {
        if (!pending_.tree && !read(&pending_)) return false;
        Leaf leaf = take(offset, t);
        if (image_) {
            cc_simplify_expr(c_, &leaf.tree);
            if (constant_of(leaf.tree, t, &leaf.value)) leaf.tree = nullptr;  // in the image
        }
        leaves_.push_back(leaf);
        return true;
    }

    bool whole_value(int offset, TypeRecord* t) override {
        if (!pending_.tree && !read(&pending_)) return false;
        const TypeRecord* vt = pending_.from;
        if (vt->kind != t->kind || vt->size != t->size) return false;
        leaves_.push_back(take(offset, t));
        return true;
    }

    bool value_waiting() const override { return pending_.tree != nullptr; }

    void string(int offset, const char* bytes, int size) override {
        char* copy = static_cast<char*>(cc_alloc(c_, static_cast<size_t>(size) + 1));
        if (size > 0) std::memcpy(copy, bytes, static_cast<size_t>(size));
        Leaf leaf;
        leaf.offset = offset;
        leaf.bytes = copy;
        leaf.length = size;
        leaves_.push_back(leaf);
    }

    // Builds the image copy and the assignments; `unknown`: the size came from the list.
    void finish(int size, bool unknown) {
        // A value of the object's own type needs no image.
        bool whole = leaves_.size() == 1 && leaves_[0].tree && leaves_[0].type == sym_->type;
        if (image_ && !whole) {
            int label = c_.label_counter++;
            if (is_array_type(sym_->type))
                cc_out_rodata_segment(c_);
            else
                cc_out_segment(c_);
            cc_end_line(c_);
            cc_out_line(c_, "_%u:", static_cast<unsigned>(label));
            DataWriter data(c_, sym_, false, true);
            for (const Leaf& l : leaves_) {
                if (l.bytes)
                    data.bytes(l.offset, l.bytes, l.length);
                else if (!l.tree)
                    data.scalar(l.offset, l.type, l.value);
            }
            data.finish(size);
            if (unknown) sym_->value -= size;
            ExprNode* image = cc_make_node(c_, OP_LABEL, nullptr, nullptr);
            image->value = label;
            image->kind = TK_PTR;
            image->size = 2;
            ExprNode* as = cc_make_node(c_, OP_SASSIGN, frame_slot(c_, sym_), image);
            as->kind = sym_->type->kind;
            as->size = size;
            append_init(c_, sym_, as);
        }
        for (const Leaf& l : leaves_)
            if (l.tree) append_init(c_, sym_, assignment(l));
    }

  private:
    struct Leaf {
        int offset = 0;
        TypeRecord* type = nullptr;
        ConstValue value;
        ExprNode* tree = nullptr;  // a value known at run time
        const char* bytes = nullptr;
        int length = 0;
        int line = 0, col = 0;
        TypeRecord* from = nullptr;  // the tree's type
    };

    // The next value of the list as a tree with its type and position.
    bool read(Leaf* out) {
        out->line = c_.tok_line0;
        out->col = c_.tok_col0;
        out->from = cc_assign_or_none(c_, &out->tree);
        if (out->from && out->tree) return true;
        cc_error(c_, M_ILLEGAL_INITIALIZATION);
        *out = Leaf{};
        return false;
    }

    // The value read last, for the object of type t at `offset`.
    Leaf take(int offset, TypeRecord* t) {
        Leaf leaf = pending_;
        pending_ = Leaf{};
        leaf.offset = offset;
        leaf.type = t;
        return leaf;
    }

    // `*(address of the object + offset) = value`, positioned at the value.
    ExprNode* assignment(const Leaf& l) {
        ExprNode* target = frame_slot(c_, sym_);
        if (l.offset > 0) {
            ExprNode* off = cc_make_const(c_, l.offset);
            off->kind = TK_SHORT;
            off->size = 2;
            target = cc_make_node(c_, OP_ADD, target, off);
            target->kind = TK_PTR;
            target->size = 2;
        }
        TypeRecord* lt = l.type;
        if (lt->kind == TK_BITS) {
            lt = cc_apply_type(c_, lt, &target);
        } else {
            target = cc_make_node(c_, OP_IND, target, nullptr);
            target->kind = lt->kind;
            target->size = lt->size;
        }
        ExprNode* value = l.tree;
        if (is_scalar(l.type)) cc_convert(c_, &value, l.from, lt, false);
        ExprNode* as = cc_make_node(c_, OP_ASSIGN, target, value);
        as->kind = lt->kind;
        as->size = lt->size;
        if (as->pos) {
            as->pos->line0 = l.line;
            as->pos->col0 = l.col;
        }
        return as;
    }

    Cc& c_;
    SymbolRecord* sym_;
    bool image_;
    Leaf pending_;  // a value read for a struct that turned out not to be of its type
    std::vector<Leaf> leaves_;
};

}  // namespace

void cc_init_static(Cc& c, SymbolRecord* sym) {
    if (sym->emitted) {
        // Its storage is already written without the value: the value would be lost.
        cc_error_args(c, M_ILLEGAL_REDECLARATION, sym->name);
        cc_next_token(c);
        StaticSink sink(c, sym, false);
        if (InitWalk(c, sink).run(sym->type) < 0) skip_rest(c);
        return;
    }
    int end[2] = {0, 0};
    if (!cc_find_char_position(c, ';', end)) end[0] = c.input_line;
    cc_out_source_lines_to(c, end[0]);
    if (sym->is_const)
        cc_out_rodata_segment(c);
    else
        cc_out_data_segment(c);
    cc_sld_global_sym(c, sym);
    cc_end_line(c);
    cc_next_token(c);  // '='
    StaticSink sink(c, sym, true);
    int size = InitWalk(c, sink).run(sym->type);
    if (size < 0)
        skip_rest(c);
    else
        sink.finish(size);
    if (sym->sclass == SC_GLOBAL) cc_out_export(c, sym);
    sym->flags |= SF_DEFINED;
    sym->emitted = 1;
}

int cc_init_auto(Cc& c, SymbolRecord* sym) {
    cc_next_token(c);  // '='
    TypeRecord* t = sym->type;
    bool unknown = t->size <= 0;
    AutoSink sink(c, sym);
    int size = InitWalk(c, sink).run(t);
    if (size < 0) {
        skip_rest(c);
        return 0;
    }
    sink.finish(size, unknown);
    sym->flags |= SF_DEFINED;
    if (sym->is_const && is_scalar(t)) sym->flags |= SF_CONST_INIT;
    return size;
}

}  // namespace ccomp
