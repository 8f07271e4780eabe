// A circuit box with a message log and helpers to place components as the editor does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/gates/circuit.h"

namespace logic::testing {

struct Box {
    CircuitBox box;
    std::vector<std::string> messages;
    std::vector<CircuitField> focus;

    Box() {
        box.message = [this](const std::string& t, CircuitField f) {
            messages.push_back(t);
            focus.push_back(f);
        };
    }
    // Places a component with its pin texts; the slot.
    int add(int type, std::vector<std::string> pins, int x = 450, int y = 150) {
        int s = box.new_component(type);
        EXPECT_GE(s, 0);
        if (s < 0) return s;
        box.components[s].x = static_cast<std::int16_t>(x);
        box.components[s].y = static_cast<std::int16_t>(y);
        box.components[s].mode = 1;
        box.create_inputs(s);
        for (std::size_t p = 0; p < pins.size(); ++p) box.components[s].field[p] = pins[p];
        ++box.component_count;
        return s;
    }
    void var(int row, std::string name, std::string value = "") {
        box.name_field[row] = std::move(name);
        box.value_field[row] = std::move(value);
    }
    int out(int slot, int pin = 0) const {
        return static_cast<std::int8_t>(box.components[slot].out[pin]);
    }
    std::string last() const { return messages.empty() ? "" : messages.back(); }
};

}  // namespace logic::testing
