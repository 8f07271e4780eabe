// The circuit box: up to 49 components of 13 kinds wired through the texts of their input fields,
// nine independent variables, the evaluation with its relaxation passes, the two-phase clock and
// the function or test-vector table. Plain data; the window mirrors the fields and draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace logic {

enum class ComponentType : std::uint8_t {
    None = 0,
    Inverter = 1,
    Nand2 = 2,
    And2 = 3,
    Nor2 = 4,
    Nand3 = 5,
    Xor = 6,
    Adder = 7,
    DualMux4 = 8,
    Mux8 = 9,
    JkFlipFlop = 10,
    DFlipFlop = 11,
    Counter = 12,
    SevenSegment = 13,
};

struct ComponentKind {
    const char* menu_format;  // "Inverterare (%d av %d)"
    int command;
    int maximum;
    int inputs;   // input pins
    int outputs;  // output pins
    char prefix;
};

inline constexpr int kCircuitSlots = 49;
inline constexpr int kCircuitPins = 16;
inline constexpr int kCircuitOutputs = 12;
inline constexpr int kCircuitVariables = 9;
inline constexpr int kCircuitTypes = 13;
inline constexpr std::size_t kCircuitInputText = 5;   // what a slot keeps of a field
inline constexpr std::size_t kCircuitFieldRead = 31;  // what the parser reads of a field
inline constexpr std::size_t kCircuitNameField = 5;
inline constexpr std::size_t kCircuitValueField = 255;
inline constexpr int kCircuitMaxVector = 5;
// The form of a test vector, shown beside the value fields and in the syntax message.
inline constexpr const char* kCircuitVectorForm = "0,1,1 / 011";
inline constexpr const char* kCircuitVectorSyntax =
    "Felaktig syntax för testvektor\nSkriv 0 och 1 för varje steg, t.ex. 0,0,1,1 eller 0011 "
    "(högst 5 steg)";

// The kind of a type 1..13.
const ComponentKind& lt_component_kind(int type);
// The type of a "Ny Komponent" command, or 0.
int lt_component_type_for_command(int command);
inline bool lt_is_clocked(int type) { return type >= 10 && type <= 12; }

struct InputRef {
    enum Kind : std::uint8_t { Const0, Const1, Empty, Variable, Output, Unknown };
    Kind kind = Empty;
    std::uint8_t slot = 0, pin = 0;
    std::uint8_t var = 0;
};

struct ComponentSlot {
    std::uint8_t type = 0;
    bool used = false;
    int mode = 0;  // drawing mode of the last drawing
    std::int16_t x = 0, y = 0;
    std::string name;
    std::array<std::string, kCircuitPins> input_text;  // kept while the fields do not exist
    std::array<std::string, kCircuitPins> field;       // the fields' texts while they exist
    bool has_fields = false;
    std::array<InputRef, kCircuitPins> ref{};
    std::array<std::uint8_t, kCircuitOutputs> out{};
    std::array<std::uint8_t, 5> next{};
    bool evaluated = false;
    ComponentSlot() { out.fill(0xFF); }
};

struct IndependentVariable {
    std::string name;
    std::uint8_t value = 0;
    char fixed = 0;
    int length = 0;
};

// Where the student is sent after a message: the field to focus with its text selected.
struct CircuitField {
    enum Kind { None, VariableName, VariableValue, Pin } kind = None;
    int index = 0;  // variable row or slot
    int pin = 0;
};

// Parse results of an input.
enum ParseResult : int {
    kParseOk = 0,
    kParseWrongPin = 2,
    kParseUndefined = 3,
    kParseRecursion = 4,
    kParseUnknownVariable = 5,
    kParseNoField = -1,
};

enum class TableFont { Main, Small, Tiny };

class CircuitBox {
  public:
    CircuitBox();

    // Messages box ("KOPPLINGSBOXEN", OK); the window shows them and focuses the field.
    std::function<void(const std::string& text, CircuitField focus)> message;

    std::array<ComponentSlot, kCircuitSlots> components;
    std::array<IndependentVariable, kCircuitVariables> vars;
    std::array<std::string, kCircuitVariables> name_field, value_field;
    std::array<int, kCircuitTypes + 1> remaining{};

    bool analysing = false;
    bool test_vectors = false;
    int component_count = 0;
    int defined_variables = 0;
    int table_variables = 0;
    int vector_length = 0;
    int row_count = 0;
    int current_row = 0;
    std::string table;  // lines end with CR LF
    TableFont table_font = TableFont::Main;

    // Slots.
    void reset();
    void clear_all();
    void clear_slot(int slot);
    int new_component(int type);  // the slot, or -1
    void assign_slot(int slot, int type);
    void release_slot(int slot);
    // Input fields: created from the kept texts, or saved into them and gone.
    void create_inputs(int slot);
    void destroy_inputs(int slot);

    // Variables and inputs.
    int find_variable(std::string_view text) const;
    // A test vector "0,1,1" or "011" into mask (bit k = step k): the number of steps, 0 for an
    // empty text, -1 for any other text.
    static int parse_vector(std::string_view text, std::uint8_t& mask);
    int check_variables();
    int parse_input(int own, int pin, InputRef& ref) const;
    int check_output_ref(int own, const InputRef& ref) const;
    int check_inputs(int slot);
    int parse_all();

    // Evaluation.
    int input_value(int own, const InputRef& ref) const;
    int evaluate_component(int slot);
    void clear_evaluated();
    int evaluate();
    int evaluate_all();
    void clock();
    int analyse();
    void select_row(int line);
    // One line of the table without its line end.
    std::string table_line(int line) const;
    // Up and Down in analysis mode.
    bool row_up();
    bool row_down();
    // Enables (editing) or disables (analysis) the inputs; enabling forgets gate outputs.
    void enable_inputs(bool on);

    // Seven-segment display: segment k lit.
    static bool segment_lit(const ComponentSlot& s, int k) { return s.out[k] != 0; }

  private:
    void say(const std::string& text, CircuitField f = {}) const;
    int value(int slot, int pin) const { return input_value(slot, components[slot].ref[pin]); }
};

// The input pins parsed for a type (the seven-segment display: its four data pins).
int lt_component_input_count(int type);

}  // namespace logic
