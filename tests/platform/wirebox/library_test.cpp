/*
 * Opens simulated devices through one library object and talks to them by integer handle, as a
 * client would: open by type and base text, read and write numbered ports, set options, ask for
 * interrupts, close. Where a test needs the inside of a device, such as typing a key or counting
 * holes, it fetches the typed object for the same handle. Console key pacing and drill travel are
 * measured in port reads, not in time, so an extra read in a test can change its result.
 */
#include "platform/wirebox/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Asks for the size first, then has the list written into a buffer that big. The result is read up
// to the first zero byte, so the size must include room for one.
std::string type_list(wbox::Library& lib) {
    int n = lib.QueryIOListSize();
    std::vector<char> buf(static_cast<size_t>(n), 0);
    lib.GetIOList(buf.data(), n);
    return std::string(buf.data());
}

TEST(WireboxList, EveryLineHasNumberNameSizeAndDescriptionAfterThirdTab) {
    wbox::Library lib;
    std::string list = type_list(lib);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), '\r');
    std::vector<int> numbers;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\r', at);
        // Lines end with a carriage return alone; the substring leaves it out, and the next search
        // starts one past it.
        std::string line = list.substr(at, end - at);
        at = end + 1;
        int type = 0, size = 0;
        char name[32] = {};
        // %31s leaves room for the closing zero in name[32]. A name over the limit of 15 is
        // therefore still read far enough to fail the length check.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %31s %d", &type, name, &size), 3) << line;
        EXPECT_LE(std::strlen(name), 15u) << line;
        EXPECT_GT(size, 0) << line;
        // Exactly three tabs per line, so a description can't contain one of its own.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        numbers.push_back(type);
    }
    for (int required : {1, 2, 3, 6, 9, 10, 12})
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), required), numbers.end()) << required;
}

// The first three rows have a valid base and a refused type. The others have type 1 and a base
// without the $, without digits, with a letter that isn't hexadecimal, or null.
TEST(WireboxOpen, RefusesUnknownTypesAndBadBaseTexts) {
    wbox::Library lib;
    struct Case {
        int type;
        const char* base;
    } bad[] = {{0, "$400"}, {15, "$400"}, {4, "$400"}, {1, "400"},
               {1, "$"},    {1, "$40G"},  {1, nullptr}};
    for (const Case& c : bad)
        EXPECT_LT(lib.OpenSim(c.type, c.base, 0), 0) << c.type << " " << (c.base ? c.base : "null");
    int h = lib.OpenSim(wbox::kLed, "$FD", 0);
    ASSERT_GE(h, 0);
    // The text after the $ is hexadecimal: "$FD" gives 0xFD, or 253.
    EXPECT_EQ(lib.device(h)->base(), 0xFD);
}

TEST(WireboxOpen, ClosedHandlesStayDeadAndAreNotReused) {
    wbox::Library lib;
    int a = lib.OpenSim(wbox::kLed, "$400", 0);
    lib.CloseSim(a);
    EXPECT_EQ(lib.QuerySim(a), 0);
    int b = lib.OpenSim(wbox::kLed, "$400", 0);
    // A fresh number for the new device means that a caller still holding the old handle can't
    // reach it by mistake.
    EXPECT_NE(a, b);
    EXPECT_EQ(lib.QuerySim(b), 1);
    // Calls on a dead handle are harmless.
    lib.OutputSim(a, 1, 0);
    EXPECT_EQ(lib.InputSim(a, 0), 0);
    EXPECT_EQ(lib.IsWboxPendingIrq(a), 0);
    lib.CloseSim(a);
    EXPECT_EQ(lib.handles(), std::vector<int>{b});
}

TEST(WireboxConsole, SpeaksTheSciByteProtocol) {
    wbox::Library lib;
    int h = lib.OpenSim(wbox::kConsole, "$C8", 0);
    auto* con = lib.device_as<wbox::Console>(h);
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(lib.InputSim(h, 0), 0);  // nothing typed
    con->set_key_gap(0);
    con->type_text("ok");
    EXPECT_EQ(lib.InputSim(h, 0), 'o');
    EXPECT_EQ(lib.InputSim(h, 0), 'o');  // stays until acknowledged
    // A write to port 0 acknowledges the key and lets the next one through; reading alone doesn't
    // consume it. A read of 0 means that no key is waiting.
    lib.OutputSim(h, 0, 0);
    EXPECT_EQ(lib.InputSim(h, 0), 'k');
    lib.OutputSim(h, 0, 0);
    EXPECT_EQ(lib.InputSim(h, 0), 0);
    // Keys typed ahead come at a typist's pace.
    con->set_key_gap(2);
    con->type_text("ab");
    EXPECT_EQ(lib.InputSim(h, 0), 'a');
    lib.OutputSim(h, 0, 0);
    EXPECT_EQ(lib.InputSim(h, 0), 0);
    EXPECT_EQ(lib.InputSim(h, 0), 0);
    EXPECT_EQ(lib.InputSim(h, 0), 'b');
    lib.OutputSim(h, 0, 0);
    // OutputSim takes the value before the port, so this sends 'H' to port 1, which adds it to the
    // screen.
    lib.OutputSim(h, 'H', 1);
    lib.OutputSim(h, 'i', 1);
    EXPECT_EQ(con->screen(), "Hi");
}

TEST(WireboxIrq, KeyboardAndConsoleRequestOnlyWithTheOption) {
    wbox::Library lib;
    int kb = lib.OpenSim(wbox::kKeyboard, "$FD", 0);
    lib.device_as<wbox::Keyboard>(kb)->press_key(0x35);
    EXPECT_EQ(lib.IsWboxPendingIrq(kb), 0);
    // The key was pressed before the option was set, so the request follows from the waiting key
    // and not from the moment of the press.
    lib.SetOptionSim(kb, wbox::kOptionIrq);
    EXPECT_EQ(lib.GetOptionSim(kb), wbox::kOptionIrq);
    EXPECT_EQ(lib.IsWboxPendingIrq(kb), 1);
    EXPECT_EQ(lib.InputSim(kb, 1), 1);
    // Here, unlike on the console, reading port 0 takes the key: the status on port 1 and the
    // interrupt request both drop without a write.
    EXPECT_EQ(lib.InputSim(kb, 0), 0x35);
    EXPECT_EQ(lib.InputSim(kb, 1), 0);
    EXPECT_EQ(lib.IsWboxPendingIrq(kb), 0);
}

TEST(WireboxDrill, HeadTravelsAndDrillsOnlyWithMotorAndPiece) {
    wbox::Library lib;
    int h = lib.OpenSim(wbox::kDrill, "$FD", 0);
    auto* drill = lib.device_as<wbox::Drill>(h);
    EXPECT_EQ(lib.InputSim(h, 1) & wbox::kDrillAtTop, wbox::kDrillAtTop);
    lib.OutputSim(h, wbox::kDrillMotor | wbox::kDrillDown, 0);
    int reads = 0;
    while ((lib.InputSim(h, 1) & wbox::kDrillAtBottom) == 0 && reads < 100) ++reads;
    // The read that finds the bottom ends the loop uncounted, hence the + 1. The cap of 100 ends
    // the loop if the head never arrives.
    EXPECT_EQ(reads + 1, wbox::Drill::kTravel);
    EXPECT_EQ(drill->holes(), 1);
    lib.OutputSim(h, wbox::kDrillUp, 0);
    while ((lib.InputSim(h, 1) & wbox::kDrillAtTop) == 0 && reads < 100) ++reads;
    // The head is back at the top, so the second pass is a full stroke with the motor on. Just the
    // piece is missing, and the count must stay at 1.
    drill->set_piece(false);
    lib.OutputSim(h, wbox::kDrillMotor | wbox::kDrillDown, 0);
    for (int i = 0; i < wbox::Drill::kTravel; ++i) lib.InputSim(h, 1);
    EXPECT_EQ(drill->holes(), 1);
}

TEST(WireboxObserver, HearsOpenChangeAndClose) {
    // Declared before the library, which is given its address, so it is destroyed after it.
    struct Log : wbox::Library::Observer {
        std::string events;
        void device_opened(int h) override { events += "o" + std::to_string(h); }
        void device_changed(int h) override { events += "c" + std::to_string(h); }
        void device_closed(int h) override { events += "x" + std::to_string(h); }
    } log;
    wbox::Library lib;
    lib.set_observer(&log);
    int h = lib.OpenSim(wbox::kLed, "$400", 0);
    lib.OutputSim(h, 0x81, 0);
    EXPECT_EQ(lib.device_as<wbox::LatchDevice>(h)->value(), 0x81);
    lib.CloseSim(h);
    // Reads as opened, changed, closed, each with handle 1: one write gives one change event.
    EXPECT_EQ(log.events, "o1c1x1");
}

}  // namespace
