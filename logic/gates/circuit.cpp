#include "logic/gates/circuit.h"

#include <cctype>

namespace logic {

namespace {

constexpr std::array<ComponentKind, kCircuitTypes + 1> kKinds{{
    {"", 0, 0, 0, 0, 'u'},
    {"Inverterare (%d av %d)", 32773, 10, 1, 1, 'u'},
    {"2-ing NAND (%d av %d)", 32774, 8, 2, 1, 'u'},
    {"2-ing AND (%d av %d)", 32775, 4, 2, 1, 'u'},
    {"2-ing NOR (%d av %d)", 40040, 4, 2, 1, 'u'},
    {"3-ing NAND (%d av %d)", 32776, 3, 3, 1, 'u'},
    {"XOR (%d av %d)", 32777, 8, 2, 1, 'u'},
    {"Heladderare (%d av %d)", 32778, 1, 9, 5, 'u'},
    {"Dubbel Multiplexer 4:1 (%d av %d)", 32779, 1, 12, 2, 'u'},
    {"Multiplexer 8:1 (%d av %d)", 32780, 1, 11, 1, 'u'},
    {"JK-vippa (%d av %d)", 32781, 4, 4, 2, 'q'},
    {"D-vippa (%d av %d)", 32782, 2, 3, 2, 'q'},
    {"Räknare (%d av %d)", 32783, 2, 8, 5, 'q'},
    {"7-sifferindikator (%d av %d)", 40041, 1, 4, 8, 'u'},
}};

constexpr int total_maximum() {
    int n = 0;
    for (const ComponentKind& k : kKinds) n += k.maximum;
    return n;
}
static_assert(total_maximum() == kCircuitSlots, "every type must find a free slot");

bool name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool name_char_nocase(char c) {
    return name_char(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
}

// The leading name characters, at most five.
std::string leading_name(std::string_view t) {
    std::string n;
    for (char c : t) {
        if (n.size() == 5 || !name_char_nocase(c)) break;
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return n;
}

bool token_end(std::string_view t, std::size_t i) {
    if (i >= t.size()) return true;
    unsigned char c = static_cast<unsigned char>(t[i]);
    return c < 14 || c > 127;
}

bool digit(std::string_view t, std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; }

bool nonzero(int v) { return v != 0; }

}  // namespace

const ComponentKind& lt_component_kind(int type) {
    return kKinds[type >= 1 && type <= kCircuitTypes ? type : 0];
}

int lt_component_type_for_command(int command) {
    for (int t = 1; t <= kCircuitTypes; ++t)
        if (kKinds[t].command == command) return t;
    return 0;
}

int lt_component_input_count(int type) { return lt_component_kind(type).inputs; }

CircuitBox::CircuitBox() { reset(); }

void CircuitBox::say(const std::string& text, CircuitField f) const {
    if (message) message(text, f);
}

void CircuitBox::reset() {
    analysing = test_vectors = false;
    component_count = 0;
    for (int t = 0; t <= kCircuitTypes; ++t) remaining[t] = kKinds[t].maximum;
    clear_all();
}

void CircuitBox::clear_all() {
    for (int i = 0; i < kCircuitSlots; ++i) clear_slot(i);
}

void CircuitBox::clear_slot(int i) {
    ComponentSlot& s = components[i];
    s.type = 0;
    s.used = false;
    s.mode = 0;
    s.x = s.y = 0;
    s.evaluated = false;
    s.name.clear();
    for (auto& t : s.input_text) t.clear();
    for (auto& f : s.field) f.clear();
    s.has_fields = false;
    for (auto& r : s.ref) r.var = 0;
    s.out.fill(0xFF);
}

int CircuitBox::new_component(int type) {
    if (type < 1 || type > kCircuitTypes) return -1;
    for (int i = 0; i < kCircuitSlots; ++i)
        if (!components[i].used) {
            clear_slot(i);
            assign_slot(i, type);
            return i;
        }
    return -1;
}

void CircuitBox::assign_slot(int i, int type) {
    ComponentSlot& s = components[i];
    s.used = true;
    s.type = static_cast<std::uint8_t>(type);
    s.name = std::string(1, lt_is_clocked(type) ? 'q' : 'u') + std::to_string(i);
    --remaining[type];
}

void CircuitBox::release_slot(int i) {
    ComponentSlot& s = components[i];
    if (s.type >= 1 && s.type <= kCircuitTypes) ++remaining[s.type];
    s.x = s.y = 0;
    s.mode = 0;
    s.type = 0;
    s.used = false;
    s.evaluated = false;
    s.has_fields = false;
}

void CircuitBox::create_inputs(int i) {
    ComponentSlot& s = components[i];
    s.has_fields = true;
    for (int p = 0; p < kCircuitPins; ++p)
        s.field[p] = p < lt_component_input_count(s.type) ? s.input_text[p] : std::string();
    if (s.type == 10 || s.type == 11) s.out[0] = 1, s.out[1] = 0;
    if (s.type == 12)
        for (int k = 0; k < 5; ++k) s.out[k] = 0;
}

void CircuitBox::destroy_inputs(int i) {
    ComponentSlot& s = components[i];
    if (!s.has_fields) return;
    for (int p = 0; p < kCircuitPins; ++p) {
        s.input_text[p] = s.field[p].substr(0, kCircuitInputText);
        s.field[p].clear();
    }
    s.has_fields = false;
}

int CircuitBox::find_variable(std::string_view text) const {
    std::string n = leading_name(text);
    if (n.empty()) return -1;
    for (int r = 0; r < kCircuitVariables; ++r)
        if (!vars[r].name.empty() && vars[r].name == n) return r;
    return -1;
}

// vector = bit { "," bit } | bit { bit } ;  bit = "0" | "1"
int CircuitBox::parse_vector(std::string_view t, std::uint8_t& mask) {
    if (t.empty()) return 0;
    const bool commas = t.find(',') != std::string_view::npos;
    int n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool digit_place = !commas || i % 2 == 0;
        if (!digit_place) {
            if (t[i] != ',' || i + 1 == t.size()) return -1;
            continue;
        }
        if (t[i] != '0' && t[i] != '1') return -1;
        if (n < kCircuitMaxVector) {
            if (t[i] == '1')
                mask = static_cast<std::uint8_t>(mask | (1u << n));
            else
                mask = static_cast<std::uint8_t>(mask & ~(1u << n));
        }
        ++n;
    }
    return n;
}

int CircuitBox::check_variables() {
    defined_variables = 0;
    vector_length = 0;
    for (int r = 0; r < kCircuitVariables; ++r) {
        std::string text = name_field[r].substr(0, kCircuitNameField);
        std::string n = leading_name(text);
        if (!n.empty())
            for (int e = 0; e < r; ++e)
                if (vars[e].name == n) {
                    say("Multipel definition av oberoende variabel",
                        {CircuitField::VariableName, r});
                    return -1;
                }
        if (n.empty()) continue;
        if (defined_variables != r) {
            say("Du måste ange variablerna i ordning (1,2,3...)", {CircuitField::VariableName, r});
            return -1;
        }
        ++defined_variables;
        vars[r].name = n;
        vars[r].length = static_cast<int>(n.size());
        const std::string& value = value_field[r];
        CircuitField vf{CircuitField::VariableValue, r};
        if (test_vectors) {
            if (value.empty()) {
                say("Du måste ange minst en testvektor", vf);
                return -1;
            }
            std::uint8_t mask = 0;
            int len = parse_vector(value, mask);
            if (len < 0) {
                say(kCircuitVectorSyntax, vf);
                return -1;
            }
            if (r == 0) {
                if (len == 0) {
                    say("Du måste ange minst en testvektor", vf);
                    return -1;
                }
                // longer vectors than the table can hold are a syntax error too
                if (len > kCircuitMaxVector) {
                    say(kCircuitVectorSyntax, vf);
                    return -1;
                }
                vector_length = len;
            } else if (len != vector_length) {
                say("Alla testvektorer måste ha samma storlek", vf);
                return -1;
            }
            vars[r].value = mask;
        } else {
            std::string v = value.substr(0, 9);
            if (v.empty())
                vars[r].fixed = 0;
            else if (v == "1")
                vars[r].fixed = '1';
            else if (v == "0")
                vars[r].fixed = '0';
            else {
                say("Felaktigt värde, ska vara 1,0 eller tomt här", vf);
                return -1;
            }
        }
    }
    return 1;
}

int CircuitBox::parse_input(int own, int pin, InputRef& ref) const {
    const ComponentSlot& s = components[own];
    if (!s.has_fields) return kParseNoField;
    std::string_view t(s.field[pin]);
    if (t.size() > kCircuitFieldRead) t = t.substr(0, kCircuitFieldRead);
    if (t.empty()) {
        ref.kind = InputRef::Empty;
        return kParseOk;
    }
    if ((t[0] == '0' || t[0] == '1') && token_end(t, 1)) {
        ref.kind = t[0] == '0' ? InputRef::Const0 : InputRef::Const1;
        return kParseOk;
    }
    char c0 = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
    if (c0 == 'u' || c0 == 'q') {
        int n = -1, k = 0;
        if (digit(t, 1) && t.size() > 2 && t[2] == ':' && digit(t, 3) && token_end(t, 4))
            n = t[1] - '0', k = t[3] - '0';
        else if (digit(t, 1) && digit(t, 2) && t.size() > 3 && t[3] == ':' && digit(t, 4) &&
                 token_end(t, 5))
            n = (t[1] - '0') * 10 + (t[2] - '0'), k = t[4] - '0';
        else if (digit(t, 1) && token_end(t, 2))
            n = t[1] - '0';
        else if (digit(t, 1) && digit(t, 2) && token_end(t, 3))
            n = (t[1] - '0') * 10 + (t[2] - '0');
        if (n >= 0) {
            ref.kind = InputRef::Output;
            ref.slot = static_cast<std::uint8_t>(n);
            ref.pin = static_cast<std::uint8_t>(k);
            return check_output_ref(own, ref);
        }
    }
    int v = find_variable(t);
    if (v >= 0) {
        ref.kind = InputRef::Variable;
        ref.var = static_cast<std::uint8_t>(v);
        return kParseOk;
    }
    ref.kind = InputRef::Unknown;
    return kParseUnknownVariable;
}

int CircuitBox::check_output_ref(int a, const InputRef& ref) const {
    int n = ref.slot, k = ref.pin;
    if (n < 0 || n >= kCircuitSlots) return kParseUndefined;
    int type = components[n].type;
    if (type < 1 || type > kCircuitTypes) return kParseUndefined;
    switch (type) {
        case 7:
            if (n == a) return kParseRecursion;
            return k > 4 ? kParseWrongPin : kParseOk;
        case 8:
            if (n == a) return kParseRecursion;
            return k > 1 ? kParseWrongPin : kParseOk;
        case 10:
        case 11:
            return k > 1 ? kParseWrongPin : kParseOk;
        case 12:
            return k > 4 ? kParseWrongPin : kParseOk;
        case 13:
            return kParseWrongPin;
        default:
            if (k != 0) return kParseWrongPin;
            return n == a ? kParseRecursion : kParseOk;
    }
}

int CircuitBox::check_inputs(int i) {
    ComponentSlot& s = components[i];
    if (s.type < 1 || s.type > kCircuitTypes) return -1;
    for (int p = 0; p < lt_component_input_count(s.type); ++p) {
        int r = parse_input(i, p, s.ref[p]);
        if (r == kParseOk) continue;
        const char* text = r == kParseWrongPin          ? "Fel typ av utsignal för denna komponent"
                           : r == kParseUndefined       ? "Utsignal från odefinierad komponent"
                           : r == kParseRecursion       ? "Otillåten rekursion"
                           : r == kParseUnknownVariable ? "Odefinierad oberoende variabel"
                                                        : "Felaktig syntax";
        say(text, {CircuitField::Pin, i, p});
        return 1;
    }
    return 0;
}

int CircuitBox::parse_all() {
    for (IndependentVariable& v : vars) v = IndependentVariable{};
    defined_variables = 0;
    if (check_variables() < 0) return 1;
    for (int i = 0; i < kCircuitSlots; ++i) {
        if (!components[i].used) continue;
        int r = check_inputs(i);
        if (r < 0) {
            say("Component " + std::to_string(i) + ", Internal parse error");
            return 1;
        }
        if (r != 0) return 1;
    }
    return 0;
}

int CircuitBox::input_value(int own, const InputRef& ref) const {
    switch (ref.kind) {
        case InputRef::Const0:
            return 0;
        case InputRef::Const1:
            return 1;
        case InputRef::Empty:
            return 3;
        case InputRef::Variable:
            return ref.var < kCircuitVariables ? static_cast<std::int8_t>(vars[ref.var].value) : -1;
        case InputRef::Output: {
            if (ref.slot >= kCircuitSlots || ref.pin >= kCircuitOutputs) return -1;
            const ComponentSlot& n = components[ref.slot];
            if (ref.slot == own)
                return lt_is_clocked(n.type) ? static_cast<std::int8_t>(n.out[ref.pin]) : -1;
            return n.evaluated ? static_cast<std::int8_t>(n.out[ref.pin]) : -1;
        }
        case InputRef::Unknown:
            return -1;
    }
    return -1;
}

int CircuitBox::evaluate_component(int i) {
    ComponentSlot& s = components[i];
    const int type = s.type;
    const int needed = lt_component_input_count(type);
    int v[kCircuitPins] = {};
    for (int p = 0; p < needed; ++p) {
        v[p] = value(i, p);
        if (v[p] < 0) return 1;
    }
    auto set = [&](int k, int value) { s.out[k] = static_cast<std::uint8_t>(value); };
    auto flipflop = [&](int S, int R) {
        if (nonzero(S) && nonzero(R)) {
            if (s.out[0] == s.out[1]) set(0, 1), set(1, 0);
        } else if (!S && !R) {
            set(0, 1), set(1, 1);
        } else if (!R) {
            set(0, 0), set(1, 1);
        } else {
            set(0, 1), set(1, 0);
        }
    };
    switch (type) {
        case 1:
            set(0, v[0] == 0);
            break;
        case 2:
            set(0, !(nonzero(v[0]) && nonzero(v[1])));
            break;
        case 3:
            set(0, nonzero(v[0]) && nonzero(v[1]));
            break;
        case 4:
            set(0, v[0] == 0 && v[1] == 0);
            break;
        case 5:
            set(0, !(nonzero(v[0]) && nonzero(v[1]) && nonzero(v[2])));
            break;
        case 6:
            set(0, nonzero(v[0]) != nonzero(v[1]));
            break;
        case 7: {
            int a = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                a |= nonzero(v[k]) << k;
                b |= nonzero(v[4 + k]) << k;
            }
            int sum = a + b + nonzero(v[8]);
            for (int k = 0; k < 5; ++k) set(k, (sum >> k) & 1);
            break;
        }
        case 8: {
            int sel = nonzero(v[0]) + 2 * nonzero(v[1]);
            set(0, nonzero(v[2]) ? 0 : v[3 + sel]);
            set(1, nonzero(v[7]) ? 0 : v[8 + sel]);
            break;
        }
        case 9: {
            int sel = 4 * nonzero(v[8]) + 2 * nonzero(v[9]) + nonzero(v[10]);
            set(0, v[sel]);
            break;
        }
        case 10:
            flipflop(v[0], v[3]);
            break;
        case 11:
            flipflop(v[0], v[2]);
            break;
        case 12:
            if (v[0] == 0)
                for (int k = 0; k < 5; ++k) set(k, 0);
            else if (v[2] == 0)
                set(4, 0);
            break;
        case 13: {
            static constexpr std::uint8_t kLit[16] = {0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B,
                                                      0x7A, 0x25, 0x7F, 0x2F, 0x5B, 0x5B,
                                                      0x5B, 0x5B, 0x5B, 0x5B};
            int d = 8 * nonzero(v[3]) + 4 * nonzero(v[2]) + 2 * nonzero(v[1]) + nonzero(v[0]);
            for (int k = 0; k < 8; ++k) set(k, 1);
            for (int k = 0; k < 7; ++k)
                if (!((kLit[d] >> k) & 1)) set(k, 0);
            break;
        }
        default:
            return 1;
    }
    s.evaluated = true;
    return 0;
}

void CircuitBox::clear_evaluated() {
    for (ComponentSlot& s : components) s.evaluated = false;
}

int CircuitBox::evaluate() {
    for (ComponentSlot& s : components)
        if (s.used && !lt_is_clocked(s.type)) s.evaluated = false;
    int passes = 0, undecided = 0;
    do {
        undecided = 0;
        for (int i = 0; i < kCircuitSlots; ++i) {
            const ComponentSlot& s = components[i];
            if (!s.used || lt_is_clocked(s.type) || s.evaluated) continue;
            if (evaluate_component(i) != 0) ++undecided;
        }
        ++passes;
    } while (undecided != 0 && passes < 6);
    if (passes < 5) return 0;
    for (const ComponentSlot& s : components)
        if (s.used && !s.evaluated) {
            say("Kopplingen kan inte evalueras, kontrollera ev. rekursion");
            table.clear();
            return 1;
        }
    return 0;
}

int CircuitBox::evaluate_all() {
    clear_evaluated();
    for (int i = 0; i < kCircuitSlots; ++i)
        if (components[i].used && lt_is_clocked(components[i].type) && evaluate_component(i) != 0)
            components[i].evaluated = true;
    if (evaluate() != 0) return 1;
    for (int i = 0; i < kCircuitSlots; ++i)
        if (components[i].used && lt_is_clocked(components[i].type)) evaluate_component(i);
    return 0;
}

void CircuitBox::clock() {
    for (int i = 0; i < kCircuitSlots; ++i) {
        ComponentSlot& s = components[i];
        if (!s.used || !lt_is_clocked(s.type)) continue;
        for (int k = 0; k < 5; ++k) s.next[k] = s.out[k];
        auto v = [&](int p) { return value(i, p); };  // undecided (-1) counts as non-zero
        auto q = [&](bool one) {
            s.next[0] = one ? 1 : 0;
            s.next[1] = one ? 0 : 1;
        };
        if (s.type == 10) {
            if (v(0) == 0 || v(3) == 0) continue;
            bool j = nonzero(v(1)), k = nonzero(v(2));
            if (j && !k)
                q(true);
            else if (!j && k)
                q(false);
            else if (j && k)
                q(!nonzero(s.out[0]));
        } else if (s.type == 11) {
            if (v(0) == 0 || v(2) == 0) continue;
            q(nonzero(v(1)));
        } else {
            if (v(0) == 0) {
                for (int k = 0; k < 5; ++k) s.next[k] = 0;
                continue;
            }
            if (v(1) == 0) {
                for (int k = 0; k < 4; ++k) {
                    int d = v(4 + k);
                    s.next[k] = static_cast<std::uint8_t>(d < 0 ? 0xFF : d);
                }
            } else if (nonzero(v(2)) && nonzero(v(3))) {
                int n = 0;
                for (int k = 0; k < 4; ++k) n |= nonzero(s.out[k]) << k;
                n = (n + 1) & 15;
                for (int k = 0; k < 4; ++k) s.next[k] = static_cast<std::uint8_t>((n >> k) & 1);
            }
            bool all = true;
            for (int k = 0; k < 4; ++k) all = all && s.next[k] != 0;
            s.next[4] = nonzero(v(2)) && all ? 1 : 0;
        }
    }
    for (ComponentSlot& s : components) {
        if (!s.used || !lt_is_clocked(s.type)) continue;
        int n = s.type == 12 ? 5 : 2;
        for (int k = 0; k < n; ++k) s.out[k] = s.next[k];
    }
}

int CircuitBox::analyse() {
    if (parse_all() != 0) return 0;
    int n = defined_variables;
    table_variables = n;
    if (n == 0) {
        table_font = TableFont::Tiny;
        table = "Inga oberoende variabler";
    } else {
        std::string text;
        for (int j = 0; j < n; ++j) text += vars[j].name + " ";
        std::size_t h = text.size();
        text += "\r\n";
        int rows = 0;
        auto row = [&](auto bit_of) {
            for (int j = 0; j < n; ++j)
                text += std::string(1, bit_of(j) ? '1' : '0') + std::string(vars[j].length, ' ');
            text += "\r\n";
            ++rows;
        };
        if (!test_vectors) {
            for (int i = 0; i < (1 << n); ++i) {
                bool skip = false;
                for (int j = 0; j < n; ++j) {
                    char b = ((i >> (n - 1 - j)) & 1) ? '1' : '0';
                    if (vars[j].fixed && vars[j].fixed != b) skip = true;
                }
                if (!skip) row([&](int j) { return (i >> (n - 1 - j)) & 1; });
            }
        } else {
            for (int k = 0; k < vector_length; ++k)
                row([&](int j) { return (vars[j].value >> k) & 1; });
        }
        table_font = h <= 15 ? TableFont::Main : h <= 25 ? TableFont::Small : TableFont::Tiny;
        table = text;
        row_count = rows;
    }
    select_row(1);
    if (evaluate_all() != 0) return 0;
    return 1;
}

std::string CircuitBox::table_line(int line) const {
    std::size_t at = 0;
    for (int l = 0; l < line; ++l) {
        std::size_t nl = table.find('\n', at);
        if (nl == std::string::npos) return {};
        at = nl + 1;
    }
    std::size_t end = table.find('\n', at);
    std::string s = table.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

void CircuitBox::select_row(int line) {
    current_row = line;
    std::string text = table_line(line);
    if (text.empty()) return;
    std::size_t at = 0;
    for (int j = 0; j < table_variables; ++j) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        vars[j].value = static_cast<std::uint8_t>(text[at] - '0');
        ++at;
    }
}

bool CircuitBox::row_up() {
    if (!analysing || current_row <= 1) return false;
    select_row(current_row - 1);
    evaluate_all();
    return true;
}

bool CircuitBox::row_down() {
    if (!analysing || current_row >= row_count) return false;
    select_row(current_row + 1);
    evaluate_all();
    return true;
}

void CircuitBox::enable_inputs(bool on) {
    if (!on) return;
    for (ComponentSlot& s : components)
        if (!lt_is_clocked(s.type)) s.out.fill(0xFF);
}

}  // namespace logic
