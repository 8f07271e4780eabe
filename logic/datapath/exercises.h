// Models of the register-transfer exercise views: bus transfer between registers, the two
// control-table datapaths (simple, and with a read/write memory), the read/write memory, and
// the TUVA datapath under a manual control table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "logic/datapath/hex.h"
#include "logic/datapath/state.h"
#include "logic/gates/commands.h"

namespace logic::datapath {

inline constexpr const char* kTwoDriversMessage = "Bussen får inte drivas av två moduler samtidigt";

// Messages of a view: the error box (with the field to focus) and the warning box.
struct Prompts {
    MessageFn error;
    MessageFn warning;
};

// "Dataöverföring mellan register": A B T R and a source on one bus.
class BusTransferModel {
  public:
    enum Box { kOES, kOEA, kOEB, kOET, kOER, kLDA, kLDB, kLDT, kLDR, kBoxCount };
    enum Module { kModA, kModB, kModT, kModR, kModSource, kModDisplay, kModCount };
    static constexpr uint8_t kGreyed = 2;  // a previous-signal indicator before any pulse

    BusTransferModel();

    // A click on a current-signal box: inverts it; the OE boxes rebuild the drivers.
    void click_box(int box);
    // The text of the source field changed.
    void set_source_text(std::string_view text);
    void clock();
    void reset();

    bool current(int box) const { return current_[box]; }
    uint8_t previous(int box) const { return previous_[box]; }
    uint8_t drivers() const { return drivers_; }
    uint8_t bus() const { return bus_; }
    const RegisterModule& module(int m) const { return mod_[m]; }
    RegisterModule& module(int m) { return mod_[m]; }
    // What the display field shows.
    std::string display_text() const { return drivers_ ? lt_hex_text(bus_) : "FF"; }

    Prompts prompts;

  private:
    void rebuild_drivers();
    void read_flags();

    uint8_t drivers_ = 0;
    uint8_t bus_ = 0;
    std::array<RegisterModule, kModCount> mod_;
    std::array<bool, kBoxCount> current_{};
    std::array<uint8_t, kBoxCount> previous_{};
};

// "Enkel Dataväg" (simple) and "Dataväg med RWM" (with memory): a control table of eleven
// steps over A B T R, one or two sources, a display and the ALU.
class ControlTableModel {
  public:
    enum Variant { kSimple, kWithMemory };
    enum Column {
        kColOES,
        kColOEA,
        kColOEB,
        kColOER,
        kColLDA,
        kColLDB,
        kColLDT,
        kColNone,
        kColLDR,
        kColCin,
        kColF3,
        kColF2,
        kColF1,
        kColF0,
        kColMR,
        kColMW,
        kColSource,
        kColAddress,
        kColumnCount
    };
    static constexpr int kRows = 11;
    static constexpr int kBoxColumns = 16;
    enum Module { kModA, kModB, kModT, kModR, kModSource, kModDisplay, kModSource2, kModCount };

    struct Row {
        std::array<bool, kBoxColumns> box{};
        std::string field[2] = {"00", "00"};
    };
    struct Alu {
        uint8_t operand_a = 0, operand_b = 0, result = 0, cin = 0, f = 0, flags = 0;
    };

    explicit ControlTableModel(Variant v);

    Variant variant() const { return variant_; }
    bool has_column(int col) const;

    // Step `step` drives the datapath: bus, then the ALU.
    void evaluate();
    // A check box of any row changed.
    void set_box(int row, int col, bool on);
    // A field of a row changed (col kColSource or kColAddress); only the current row's
    // fields reach the sources.
    void set_field(int row, int col, const std::string& text);
    void clock();
    void cp1();
    void reset_registers();
    bool scroll_memory(int request, int position);
    // Replaces the table (a state file); the current row's fields reach the sources.
    void load_rows(const std::array<Row, kRows>& rows);

    int step() const { return step_; }
    const Row& row(int r) const { return rows_[r - 1]; }
    bool driven() const { return driven_; }
    uint8_t bus() const { return bus_; }
    const Alu& alu() const { return alu_; }
    const RegisterModule& module(int m) const { return mod_[m]; }
    RegisterModule& module(int m) { return mod_[m]; }
    uint8_t memory(int address) const { return cells_[address & 255]; }
    uint8_t view_address() const { return view_address_; }
    uint8_t mr() const { return mr_; }
    uint8_t mw() const { return mw_; }
    std::string display_text() const { return driven_ ? lt_hex_text(bus_) : "FF"; }

    bool modified = false;
    Prompts prompts;

  private:
    void load_sources();

    Variant variant_;
    int step_ = 1;
    std::array<Row, kRows> rows_;
    bool driven_ = false;
    uint8_t bus_ = 0;
    Alu alu_;
    std::array<RegisterModule, kModCount> mod_;
    uint8_t view_address_ = 0;
    uint8_t mr_ = 0, mw_ = 0;
    std::array<uint8_t, 256> cells_{};
};

// The ALU of the control-table views: the full ALU and its two corrections of V and C.
ControlTableModel::Alu lt_view_alu(int f, uint8_t a, uint8_t b, int cin);

// "Läs- och skrivbart minne (RWM)": 256 cells held as the texts of their fields.
class RwmModel {
  public:
    // Arrow-key commands.
    static constexpr int kCmdDown = logic::kCmdDown;
    static constexpr int kCmdUp = logic::kCmdUp;
    static constexpr int kCmdRight = logic::kCmdRight;
    static constexpr int kCmdLeft = logic::kCmdLeft;

    RwmModel();

    void set_cell(int n, const std::string& text);
    void set_address_text(const std::string& text);
    void set_data_in_text(const std::string& text);
    void toggle_mem_w();
    void toggle_mem_r();
    // The clock pulse: with MEM_W the data input goes into the addressed cell. Returns the
    // cell written (it takes the focus), or -1.
    int clock();
    // The cell an arrow command moves to from `cell`; -1 for another command.
    static int move(int cell, int command);

    const std::string& cell(int n) const { return cells_[n & 255]; }
    const std::string& address_text() const { return address_text_; }
    const std::string& data_in_text() const { return data_in_text_; }
    bool mem_r() const { return mem_r_; }
    bool mem_w() const { return mem_w_; }
    uint8_t address() const { return address_; }
    uint8_t data() const { return data_; }
    // False while the address field or the addressed cell holds no byte: `data` is then the
    // last byte read, and the output shows "??".
    bool data_valid() const { return data_valid_; }
    std::string data_out_text() const;

    Prompts prompts;

  private:
    void update();

    std::array<std::string, 256> cells_;
    std::string address_text_ = "00";
    std::string data_in_text_ = "00";
    uint8_t data_ = 0;
    uint8_t address_ = 0;
    bool mem_r_ = false, mem_w_ = false;
    bool data_valid_ = true;
};

// "Dataväg med manuell styrenhet": the TUVA datapath under eleven steps of 29 check boxes.
class ManualControlModel {
  public:
    static constexpr int kRows = 11;
    static constexpr int kColumns = 29;
    // The signal of each column, in the order of the table and of the state file.
    static constexpr Signal kColumnSignal[kColumns] = {
        kLDA, kLDB, kLDT,  kLDR,  kLDX,   kLDCC, kLDI,  kLDS, kLDPC, kLDMA,
        kOEA, kOEB, kOER,  kOEX,  kOES,   kOEPC, kOECC, kMR,  kMW,   kG2,
        kG1,  kG0,  kSInc, kSDec, kPCInc, kF3,   kF2,   kF1,  kF0};

    ManualControlModel();

    // Row `step` into the signals, then the combinational step.
    void evaluate();
    void set_box(int row, int col, bool on);
    void cp1();
    void clock();
    void reset();
    // The text of the memory field changed (typing).
    void set_memory_text(std::string_view text);
    bool scroll_memory(int request, int position);
    // Replaces the table and the memory (a state file); the memory field is no edit.
    void load(const std::array<std::array<bool, kColumns>, kRows>& rows, const uint8_t* memory);

    int step() const { return step_; }
    bool box(int row, int col) const { return rows_[row - 1][col]; }
    const DatapathState& datapath() const { return dp_; }
    DatapathState& datapath() { return dp_; }

    bool modified = false;
    Prompts prompts;

  private:
    void read_row();

    int step_ = 1;
    std::array<std::array<bool, kColumns>, kRows> rows_{};
    DatapathState dp_;
};

}  // namespace logic::datapath
