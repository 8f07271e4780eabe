// User and temporary breakpoints: resolution, arming, lifting, suspension and the dialog.
#include <gtest/gtest.h>

#include "sld/sld.h"
#include "tests/sld/helpers.h"

namespace {

// Each test gets a fresh debugger over a fake target, whose address set t.bps shows what is really
// placed there. SetUp writes a source and a load file with debug records, reads them and keeps the
// module m, against which the tests add their breaks. Tests that check addresses call
// sld_set_target_breaks after adding records, since that planning step is what they expect to
// bring the target in line with them.
struct Breaks : ::testing::Test {
    sldtest::FakeTarget t;
    sldtest::RecordingHost host;
    sld::Debugger d{t, host};
    const sld::SldModule* m = nullptr;

    void SetUp() override {
        const std::string dir =
            sldtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        sldtest::write_file(dir + "/m.c", sldtest::lines_text(20));
        sldtest::write_file(dir + "/p.s19", "SX:C:s:_f\nSX:C:M:m$" + dir +
                                                "/m.c\nSX:C:F:m:_f:4000:1\nSX:C:E:m:_f:4100:20\n"
                                                "SX:C:X:m:1:1:4000\nSX:C:X:m:12:5:4010\n"
                                                "SX:C:X:m:12:9:4014\nSX:C:X:m:15:1:4020\n");
        ASSERT_EQ(d.sld_read_debug_info(dir + "/p.s19"), 1) << host.output;
        m = d.sld_find_module("m");
    }
    bool armed(const sld::SldBreakpoint* b) const { return b->flags & sld::kBreakArmed; }
};

TEST_F(Breaks, ResolvedAtTheFirstPointOfTheLine) {
    sld::SldBreakpoint* b = d.sld_add_user_break(m, 12, 0);
    sld::SldBreakpoint* none = d.sld_add_user_break(m, 13, 0);
    d.sld_set_target_breaks();
    EXPECT_EQ(b->address, 0x4010u);
    EXPECT_TRUE(armed(b));
    EXPECT_EQ(t.bps, (std::set<uint32_t>{0x4010}));
    EXPECT_EQ(none->address, 0u);  // no point on the line: kept, never armed
    EXPECT_FALSE(armed(none));
    // The same line again reactivates the record.
    EXPECT_EQ(d.sld_add_user_break(m, 12, 0), b);
    EXPECT_EQ(d.user_breaks().size(), 2u);
}

TEST_F(Breaks, StepTargetOnAUserBreakLeavesTheUserBreak) {
    sld::SldBreakpoint* u = d.sld_add_user_break(m, 15, 0);
    d.sld_set_target_breaks();
    d.sld_add_temp_break(m, 12, 5, 0x4010);
    sld::SldBreakpoint* reused = d.sld_add_temp_break(m, 15, 1, 0x4020);
    EXPECT_EQ(reused, u);  // the user breakpoint of that line is reused
    d.sld_set_target_breaks();
    ASSERT_EQ(d.temp_breaks().size(), 1u);
    EXPECT_EQ(t.bps, (std::set<uint32_t>{0x4010, 0x4020}));
    // Inactive step targets are dropped at the next planning.
    d.sld_break_deactivate_temps();
    d.sld_set_target_breaks();
    EXPECT_TRUE(d.temp_breaks().empty());
    // 0x4010 goes with its step target, while 0x4020 stays because a user record holds it.
    EXPECT_EQ(t.bps, (std::set<uint32_t>{0x4020}));
}

TEST_F(Breaks, LiftRestoreAndSuspend) {
    sld::SldBreakpoint* u = d.sld_add_user_break(m, 12, 0);
    d.sld_set_target_breaks();
    // Lifting clears the address without another planning call, and restoring puts it back the
    // same way.
    EXPECT_EQ(d.sld_break_lift_at(0x4010), u);
    EXPECT_TRUE(t.bps.empty());
    EXPECT_TRUE(u->remembered);
    d.sld_break_restore_at(0x4010);
    EXPECT_TRUE(u->enabled);
    EXPECT_EQ(t.bps.count(0x4010), 1u);
    d.sld_break_suspend_all();
    d.sld_set_target_breaks();
    EXPECT_TRUE(t.bps.empty());
    d.sld_break_resume_all();
    EXPECT_TRUE(u->enabled);
    EXPECT_EQ(d.sld_break_lift_at(0x9999), nullptr);
}

TEST_F(Breaks, KeptAcrossSessionsByModuleName) {
    d.sld_add_user_break(m, 12, 0);
    d.sld_break_unresolve_all();
    // With the pointer gone, the match with m below has to rest on what else the record keeps.
    EXPECT_EQ(d.user_breaks()[0]->module, nullptr);
    EXPECT_TRUE(d.sld_break_matches(*d.user_breaks()[0], m, 12, -1));
    EXPECT_FALSE(d.sld_break_matches(*d.user_breaks()[0], m, 11, -1));
}

TEST_F(Breaks, DialogListsNewestFirstAndRemovesAll) {
    d.sld_add_user_break(m, 5, 0);
    d.sld_add_user_break(m, 9, 0);
    sld::BreakDialogModel dlg(d);
    ASSERT_EQ(dlg.lines().size(), 2u);
    EXPECT_EQ(dlg.lines()[0], "at line 9: in 'm.c'  Enabled");
    EXPECT_EQ(dlg.lines()[1], "at line 5: in 'm.c'  Enabled");
    EXPECT_FALSE(dlg.enable_enabled());
    EXPECT_TRUE(dlg.remove_all_enabled());
    dlg.select(1);
    // The command toggles: row 1 was enabled, so it becomes disabled.
    EXPECT_TRUE(dlg.on_command(sld::BreakDialogModel::kEnable));
    EXPECT_EQ(dlg.lines()[1], "at line 5: in 'm.c'  Disabled");
    dlg.select(0);
    dlg.on_command(sld::BreakDialogModel::kRemove);
    ASSERT_EQ(dlg.lines().size(), 1u);
    EXPECT_EQ(dlg.lines()[0], "at line 5: in 'm.c'  Disabled");
    dlg.on_command(sld::BreakDialogModel::kRemoveAll);
    // An empty list still has one row, the placeholder, so a row count cannot tell that no breaks
    // are left.
    EXPECT_EQ(dlg.lines(), std::vector<std::string>{"No Breakpoints"});
    EXPECT_FALSE(dlg.remove_all_enabled());
    EXPECT_TRUE(d.user_breaks().empty());
    EXPECT_FALSE(dlg.on_command(sld::BreakDialogModel::kDone));
}

}  // namespace
