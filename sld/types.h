// The debugger's type table: 5000 slots filled from the T lines of a load file.
//
// Ids 0-15 are the built-in types ("typ%d"), 16-4998 user types ("typ%d-%s", handed out in order
// of first mention), 5000 no type. Entries are parsed by `sld_parse_type_record`; the queries
// answer sizes, kind letters, value classes, bit-field geometry and display names.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/sink.h"

namespace sld {

inline constexpr int kTypeSlots = 5000;
inline constexpr int kNoType = 5000;
inline constexpr int kFirstUserType = 16;

// Value classes of `sld_type_class`.
enum TypeClass : int {
    kClassNoEntry = -3,
    kClassUnsigned = -1,
    kClassPointer = 0,  // pointers and everything else
    kClassSigned = 1,
    kClassFloat = 2,
    kClassStruct = 4,
    kClassArray = 5,
};

struct SldMember {
    std::string name;
    int offset = 0;  // byte offset as written
    int shift = -1, width = -1;
    int type = kNoType;
};

struct SldType {
    std::string name;  // written before the token; empty when none
    std::string tag;   // struct/union tag
    int size = 0;
    int width = 0, shift = 0;
    char kind = 'W';
    bool is_union = false;
    std::vector<SldMember> members;
    int alias = -1;
    int chain = -1;  // target of a pointer or function, element of an array; -1 none
};

class TypeTable {
  public:
    explicit TypeTable(kit::MessageSink& out) : out_(&out) { slots_.resize(kTypeSlots); }

    // 1 for a structure record that failed in the multi-line pass or an unrecognised kind.
    int sld_parse_type_record(const char* text);
    int sld_type_id(const std::string& token) const;
    int sld_new_type_id(const std::string& token);
    int sld_type_resolve_alias(int id) const;
    const SldType* sld_type_entry(int id) const;
    int sld_type_size(int id) const;
    char sld_type_kind(int id) const;
    int sld_type_class(int id) const;
    int sld_bitfield_width(int id) const;
    int sld_bitfield_shift(int id) const;
    int sld_pointee_type(int id) const;
    std::string sld_type_name(int id) const;
    int sld_type_error_count() const { return errors_; }
    void sld_resolve_forward_types();
    void sld_free_types();

    void set_multiline(bool on) { multiline_ = on; }
    bool sld_type_pass_is_multiline() const { return multiline_; }

  private:
    bool filled(int id) const { return id >= 0 && id < kTypeSlots && slots_[id] != nullptr; }
    SldType* define_base(int id, const std::string& name, int size, char kind);
    int parse_chain(const char*& p, int* out_id);
    int define_pointer(int id, const std::string& name, const char* p, char kind);
    int define_array(int id, const std::string& name, const char* p);
    int define_struct(const std::string& name, const char* p, const std::string& token);
    std::string chain_name(int link, char k) const;
    int pointer_size() const;

    kit::MessageSink* out_;
    std::vector<std::unique_ptr<SldType>> slots_;
    std::unordered_map<std::string, int> names_;
    int next_user_ = kFirstUserType;
    int pointer_names_ = kFirstUserType;
    int errors_ = 0;
    bool multiline_ = false;
};

}  // namespace sld
