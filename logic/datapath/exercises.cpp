/*
 * Holds the state behind four exercise views and recomputes it whenever an input changes. In the
 * bus, control-table and manual models, check boxes become output and load enables, the enabled
 * outputs decide the bus, and a clock pulse loads registers from values already settled. The two
 * table models then advance one row, stopping at the last, and evaluate it. The memory model
 * instead keeps its cells and inputs as text and parses them on each update. Messages leave
 * through each model's prompts, which the owner fills in.
 */
#include "logic/datapath/exercises.h"

#include "logic/gates/alu.h"

namespace logic::datapath {

namespace {

void warn(const Prompts& p, const char* text) {
    if (p.warning) p.warning(text);
}

}  // namespace

// ---- bus transfer ----

BusTransferModel::BusTransferModel() {
    mod_[kModA].set_labels(RegisterModule::kRegister, "OEA", "LDA", "Reg A");
    mod_[kModB].set_labels(RegisterModule::kRegister, "OEB", "LDB", "Reg B");
    mod_[kModT].set_labels(RegisterModule::kRegister, "OET", "LDT", "Reg T");
    mod_[kModR].set_labels(RegisterModule::kRegister, "OER", "LDR", "Reg R");
    mod_[kModSource].set_labels(RegisterModule::kSource, "OES", "", "Source");
    mod_[kModDisplay].set_labels(RegisterModule::kDisplay, "", "", "Display");
    previous_.fill(kGreyed);
}

// Bit i of drivers_ stands for box i, so OEA with OEB gives binary 00110. With exactly one driver
// the bus takes its value; with several, a warning is sent and the bus keeps its last byte.
void BusTransferModel::rebuild_drivers() {
    drivers_ = 0;
    for (int i = kOES; i <= kOER; ++i)
        if (current_[i]) drivers_ |= static_cast<uint8_t>(1 << i);
    // Must follow the order of the OE boxes in enum Box, since the bit number is used as the
    // index.
    static constexpr int kDriver[] = {kModSource, kModA, kModB, kModT, kModR};
    int count = 0, which = 0;
    for (int i = 0; i < 5; ++i)
        if (drivers_ & (1 << i)) ++count, which = i;
    if (count == 1)
        bus_ = mod_[kDriver[which]].value;
    else if (count > 1)
        warn(prompts, kTwoDriversMessage);
}

void BusTransferModel::read_flags() {
    mod_[kModSource].oe = current_[kOES];
    // The offsets kOEA + i and kLDA + i work only while both groups of boxes list A, B, T, R in
    // this order.
    static constexpr int kReg[] = {kModA, kModB, kModT, kModR};
    for (int i = 0; i < 4; ++i) {
        mod_[kReg[i]].oe = current_[kOEA + i];
        mod_[kReg[i]].ld = current_[kLDA + i];
    }
}

void BusTransferModel::click_box(int box) {
    if (box < 0 || box >= kBoxCount) return;
    current_[box] = !current_[box];
    // The OE boxes come first in the enum; a load box cannot change who drives the bus.
    if (box <= kOER) rebuild_drivers();
    read_flags();
}

void BusTransferModel::set_source_text(std::string_view text) {
    RegisterModule& src = mod_[kModSource];
    if (src.busy) return;
    uint8_t byte;
    if (lt_get_hex_byte(text, &byte, &prompts.error) < 0) return;
    src.value = byte;
    // The value 1 is bit 0 alone: the source is the sole driver, so the bus follows the typed byte
    // at once.
    if (drivers_ == 1) bus_ = byte;
}

void BusTransferModel::clock() {
    static constexpr int kReg[] = {kModA, kModB, kModT, kModR};
    for (int i = 0; i < 4; ++i)
        if (current_[kLDA + i]) mod_[kReg[i]].value = bus_;
    // The boxes are saved as the previous signals before being cleared; each pulse needs its
    // signals set anew. The bus then rests at 0xFF, its undriven level.
    for (int i = 0; i < kBoxCount; ++i) previous_[i] = current_[i] ? 1 : 0;
    current_.fill(false);
    drivers_ = 0;
    bus_ = 0xFF;
    read_flags();
}

void BusTransferModel::reset() {
    current_.fill(false);
    previous_.fill(kGreyed);
    drivers_ = 0;
    bus_ = 0xFF;
    for (int m : {kModSource, kModA, kModB, kModT, kModR}) mod_[m].value = 0;
    read_flags();
}

// ---- control-table views ----

ControlTableModel::Alu lt_view_alu(int f, uint8_t a, uint8_t b, int cin) {
    ControlTableModel::Alu alu;
    alu.operand_a = a;
    alu.operand_b = b;
    alu.cin = cin ? 1 : 0;
    alu.f = static_cast<uint8_t>(f & 15);
    const AluResult r = lt_alu_compute(alu.f, a, b, alu.cin);
    alu.result = r.result;
    alu.flags = r.flags;
    const bool fix_12 = alu.f == 12 && a == 0x80 && b == 0x01;
    // Only the flags are changed, never the result. With f = 9, a = 0x80, b = 0 and cin = 0 the
    // sum is 0x17F: lt_alu_compute() returns 0x7F with C but, testing bit 7 of b, no V; this adds
    // V. Code 9 qualifies for any b, codes 8, 10 and 11 only for b = 0xFF.
    const bool fix_8_11 = alu.f >= 8 && alu.f <= 11 && a == 0x80 && (b == 0xFF || alu.f == 9);
    if (fix_12) alu.flags = static_cast<uint8_t>((alu.flags | kFlagV) & ~kFlagC);
    if (fix_8_11) alu.flags |= kFlagV | kFlagC;
    return alu;
}

// Sets labels only; bus and ALU keep their initial values until evaluate() first runs.
ControlTableModel::ControlTableModel(Variant v) : variant_(v) {
    const bool mem = v == kWithMemory;
    mod_[kModSource].set_labels(RegisterModule::kSource, mem ? "OES1" : "OES", "",
                                mem ? "Source 1" : "Source");
    mod_[kModDisplay].set_labels(RegisterModule::kDisplay, "", "", "Display");
    mod_[kModA].set_labels(RegisterModule::kRegister, "OEA", "LDA", "Reg A");
    mod_[kModB].set_labels(RegisterModule::kRegister, "OEB", "LDB", "Reg B");
    mod_[kModT].set_labels(RegisterModule::kRegister, "", "LDT", "Reg T");
    mod_[kModR].set_labels(RegisterModule::kRegister, "OER", "LDR", "Reg R");
    mod_[kModSource2].set_labels(RegisterModule::kSource, "", "", "Source 2");
}

bool ControlTableModel::has_column(int col) const {
    // kColNone is a gap in the table that still takes an index, so it needs its own test before
    // the range check.
    if (col == kColNone) return false;
    if (col == kColMR || col == kColMW || col == kColAddress) return variant_ == kWithMemory;
    return col >= 0 && col < kColumnCount;
}

void ControlTableModel::evaluate() {
    // Steps count from 1, rows_ from 0.
    const Row& r = rows_[step_ - 1];
    const bool mem = variant_ == kWithMemory;
    mod_[kModSource].oe = r.box[kColOES];
    mod_[kModA].ld = r.box[kColLDA];
    mod_[kModA].oe = r.box[kColOEA];
    mod_[kModB].ld = r.box[kColLDB];
    mod_[kModB].oe = r.box[kColOEB];
    mod_[kModT].ld = r.box[kColLDT];
    mod_[kModR].oe = r.box[kColOER];
    mod_[kModR].ld = r.box[kColLDR];
    // T feeds ALU operand b and Source 2 the memory address directly, not through the bus, so
    // their outputs are always on.
    mod_[kModT].oe = 1;
    mod_[kModSource2].oe = 1;
    // The simple variant has no memory; masking here keeps its MR and MW at 0 whatever the row
    // holds.
    mr_ = mem && r.box[kColMR];
    mw_ = mem && r.box[kColMW];
    const int f = (r.box[kColF3] ? 8 : 0) | (r.box[kColF2] ? 4 : 0) | (r.box[kColF1] ? 2 : 0) |
                  (r.box[kColF0] ? 1 : 0);

    const struct {
        bool on;
        uint8_t value;
    } drivers[] = {
        {mod_[kModSource].oe != 0, mod_[kModSource].value},
        {mod_[kModA].oe != 0, mod_[kModA].value},
        {mod_[kModB].oe != 0, mod_[kModB].value},
        {mod_[kModR].oe != 0, mod_[kModR].value},
        {mr_ != 0, cells_[mod_[kModSource2].value]},
    };
    // Several drivers are ORed together as well as reported: 0x0F and 0xF0 put 0xFF on the bus. No
    // driver at all also gives 0xFF, which driven_ tells apart.
    int count = 0;
    uint8_t value = 0;
    for (const auto& d : drivers)
        if (d.on) ++count, value |= d.value;
    if (count > 1) warn(prompts, kSeveralDriversMessage);
    driven_ = count > 0;
    bus_ = count ? value : 0xFF;
    mod_[kModDisplay].value = bus_;
    // Comes last because operand a is the bus. R drives the bus with its stored value, not with
    // this result, so there is no loop to settle.
    alu_ = lt_view_alu(f, bus_, mod_[kModT].value, r.box[kColCin]);
}

void ControlTableModel::set_box(int row, int col, bool on) {
    if (row < 1 || row > kRows || col < 0 || col >= kBoxColumns || !has_column(col)) return;
    rows_[row - 1].box[col] = on;
    evaluate();
    modified = true;
}

void ControlTableModel::set_field(int row, int col, const std::string& text) {
    if (row < 1 || row > kRows || (col != kColSource && col != kColAddress) || !has_column(col))
        return;
    // The text is stored even if it is not a readable byte. A field of another row waits until its
    // step comes and load_sources() parses it.
    rows_[row - 1].field[col - kColSource] = text;
    if (row != step_) return;
    uint8_t byte;
    if (lt_get_hex_byte(text, &byte, &prompts.error) < 0) return;
    mod_[col == kColSource ? kModSource : kModSource2].value = byte;
    evaluate();
    modified = true;
}

void ControlTableModel::load_sources() {
    const Row& r = rows_[step_ - 1];
    for (int col : {kColSource, kColAddress}) {
        if (!has_column(col)) continue;
        uint8_t byte;
        // An unreadable field leaves the source with its previous byte.
        if (lt_get_hex_byte(r.field[col - kColSource], &byte, &prompts.error) > 0)
            mod_[col == kColSource ? kModSource : kModSource2].value = byte;
    }
}

// All loads use the bus and ALU result of the last evaluate(), so with LDT and LDR together R gets
// the result computed from the old T. The memory write must come before load_sources(), which may
// change the address in Source 2. At row 11 the step stays, and further pulses apply that row
// again.
void ControlTableModel::clock() {
    if (mod_[kModA].ld) mod_[kModA].value = bus_;
    if (mod_[kModB].ld) mod_[kModB].value = bus_;
    if (mod_[kModT].ld) mod_[kModT].value = bus_;
    if (mod_[kModR].ld) mod_[kModR].value = alu_.result;
    if (mw_) cells_[mod_[kModSource2].value] = bus_;
    if (step_ < kRows) ++step_;
    load_sources();
    evaluate();
}

// Goes back to the first row only; registers and memory keep their contents.
void ControlTableModel::cp1() {
    step_ = 1;
    load_sources();
    evaluate();
}

// Leaves the step alone and does not evaluate, so bus and ALU are stale until evaluate() or cp1()
// is called.
void ControlTableModel::load_rows(const std::array<Row, kRows>& rows) {
    rows_ = rows;
    load_sources();
}

void ControlTableModel::reset_registers() {
    for (int m : {kModA, kModB, kModT, kModR}) mod_[m].value = 0;
    // Needed because A, B or R may be driving the bus and T feeds the ALU.
    evaluate();
}

// Moves only the displayed part of the memory, not the address the datapath uses. A negative
// target means no move.
bool ControlTableModel::scroll_memory(int request, int position) {
    const int at = lt_scroll_target(view_address_, request, position);
    if (at < 0) return false;
    view_address_ = static_cast<uint8_t>(at);
    return true;
}

// ---- read/write memory ----

RwmModel::RwmModel() { cells_.fill("AA"); }

void RwmModel::update() {
    uint8_t byte;
    // Cleared first, so a failure in either the address or the cell text leaves the output invalid
    // while data_ keeps the last byte read.
    data_valid_ = false;
    if (lt_get_hex_byte(address_text_, &byte, nullptr) > 0) {
        address_ = byte;
        if (lt_get_hex_byte(cells_[address_], &byte, nullptr) > 0) {
            data_ = byte;
            data_valid_ = true;
        }
    }
}

std::string RwmModel::data_out_text() const {
    if (!mem_r_) return "FF";
    return data_valid_ ? lt_hex_text(data_) : "??";
}

void RwmModel::set_cell(int n, const std::string& text) {
    cells_[n & 255] = text;
    update();
}

void RwmModel::set_address_text(const std::string& text) {
    address_text_ = text;
    update();
}

void RwmModel::set_data_in_text(const std::string& text) {
    data_in_text_ = text;
    update();
}

void RwmModel::toggle_mem_w() {
    mem_w_ = !mem_w_;
    update();
}

void RwmModel::toggle_mem_r() {
    mem_r_ = !mem_r_;
    update();
}

// The address is parsed first, and a bad one skips the parsing of the data. The cell receives the
// byte in lt_hex_text() form, not the typed text, and update() then lets the output show the new
// content.
int RwmModel::clock() {
    int written = -1;
    if (mem_w_) {
        uint8_t byte, address;
        // The address must be readable too: a stale address is no place to write to.
        if (lt_get_hex_byte(address_text_, &address, &prompts.error) > 0 &&
            lt_get_hex_byte(data_in_text_, &byte, &prompts.error) > 0) {
            cells_[address] = lt_hex_text(byte);
            written = address;
        }
    }
    update();
    return written;
}

// The cells form rows of 16 and moves wrap at 256. Adding 255 or 240 steps back by 1 or 16 without
// going negative: up from 5 is 245.
int RwmModel::move(int cell, int command) {
    cell &= 255;
    switch (command) {
        case kCmdRight:
            return (cell + 1) & 255;
        case kCmdLeft:
            return (cell + 255) & 255;
        case kCmdDown:
            return (cell + 16) & 255;
        case kCmdUp:
            return (cell + 240) & 255;
        default:
            return -1;
    }
}

// ---- manual control ----

ManualControlModel::ManualControlModel() {
    // Installed before the first evaluate(), which runs while prompts is still empty and so cannot
    // show a warning.
    dp_.warning = [this](const std::string& text) {
        if (prompts.warning) prompts.warning(text);
    };
    evaluate();
}

void ManualControlModel::read_row() {
    const auto& row = rows_[step_ - 1];
    // Every column is written, 0 as well as 1, so nothing of the former row survives. The map is
    // needed because table order is not equation order: column 6 is LDI, equation 6 is LDS.
    for (int c = 0; c < kColumns; ++c) dp_.set_signal(kColumnSignal[c], row[c] ? 1 : 0);
}

void ManualControlModel::evaluate() {
    read_row();
    lt_dp_combine(dp_);
}

void ManualControlModel::set_box(int row, int col, bool on) {
    if (row < 1 || row > kRows || col < 0 || col >= kColumns) return;
    rows_[row - 1][col] = on;
    evaluate();
    modified = true;
}

void ManualControlModel::cp1() {
    step_ = 1;
    evaluate();
    modified = true;
}

void ManualControlModel::clock() {
    // Must run before the step moves, since the signals still belong to the current row.
    if (lt_dp_clock(dp_)) modified = true;  // the memory field shows the written cell
    if (step_ < kRows) ++step_;
    evaluate();
    modified = true;
}

void ManualControlModel::reset() {
    lt_dp_reset_registers(dp_);
    evaluate();
    modified = true;
}

void ManualControlModel::set_memory_text(std::string_view text) {
    if (lt_dp_type_memory(dp_, text, &prompts.error)) modified = true;
    // Typed memory can affect the bus only while it is being read, so other edits need no new
    // evaluation.
    if (dp_.mem.mr) evaluate();
}

bool ManualControlModel::scroll_memory(int request, int position) {
    return lt_dp_scroll_memory(dp_, request, position);
}

// Does not evaluate or change the step; the signals follow the new table at the next evaluate().
// The memory pointer must supply 256 bytes.
void ManualControlModel::load(const std::array<std::array<bool, kColumns>, kRows>& rows,
                              const uint8_t* memory) {
    rows_ = rows;
    for (int i = 0; i < 256; ++i) dp_.mem.cells[i] = memory[i];
}

}  // namespace logic::datapath
