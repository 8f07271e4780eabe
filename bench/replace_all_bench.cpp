// Replace All in a real editor document offscreen: 10 MB of source lines with 100,000 matches,
// case-folded and whole-word. One run should take well under a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ide/ui/editor_document.h"
#include "ide/ui/frame.h"
#include "platform/dialogs.h"
#include "platform/settings.h"

namespace {

QApplication& app() {
    // QApplication keeps references to argc and argv for its whole life, so both are static. The
    // platform variable has to be set before the constructor reads it, and a value from the
    // environment wins.
    static int argc = 1;
    static char name[] = "replace_all_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// 100-byte lines; every one holds "counter" once, every tenth line is a comment.
std::string source(std::size_t bytes) {
    std::string t;
    t.reserve(bytes + 100);
    // The size is tested before each line, so the text ends on a whole line: 10,485,760 bytes
    // asked for gives 104,858 lines, or 10,485,800 bytes. The reserve above leaves room for that
    // overshoot.
    for (int i = 0; t.size() < bytes; ++i) {
        std::string line = (i % 10 == 0) ? "; the counter steps through the table of lamp patterns"
                                         : "        ldaa    counter     ; next pattern";
        // Pads to 99 characters; the newline makes 100.
        line.resize(99, ' ');
        t += line;
        t += '\n';
    }
    return t;
}

struct Host final : ide::FindHost {
    ide::FindEditor* doc = nullptr;
    ide::FindEditor* active_editor() override { return doc; }
    std::vector<ide::FindEditor*> documents() override { return {doc}; }
    void activate(ide::FindEditor*) override {}
    void status(std::string_view) override {}
    void warning(std::string_view) override {}
};

struct Fixture {
    plat::MemorySettings settings;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<ide::IdeFrame> frame;
    ide::EditorDocument* doc = nullptr;
    std::string text;

    Fixture() {
        // Qt needs the application object before any widget is built.
        app();
        frame = std::make_unique<ide::IdeFrame>(ide::IdeProfile::br6_vu12(), settings, dialogs);
        frame->resize(1100, 760);
        frame->show();
        const auto dir = std::filesystem::temp_directory_path() / "replace_all_bench";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "big.s12").string();
        text = source(10u << 20);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the editor opens it.
        std::ofstream(path, std::ios::binary) << text;
        doc = frame->edit_open_document(false, path);
        QApplication::processEvents();
    }
};

Fixture& fixture() {
    // Shared by both benchmarks and never deleted, so no widget is torn down during static
    // destruction at exit.
    static Fixture* f = new Fixture;
    return *f;
}

void ReplaceAll(benchmark::State& state, bool whole_word) {
    Fixture& f = fixture();
    if (!f.doc) {
        state.SkipWithError("the document did not open");
        return;
    }
    Host host;
    host.doc = f.doc;
    int count = 0;
    for (auto _ : state) {
        // The previous pass replaced the matches, so the text is restored each time, outside the
        // timed span.
        f.doc->set_text_bytes(f.text);
        ide::FindReplaceState s;
        // The capital C differs from the text's "counter", so matches depend on case folding.
        s.find_text = "Counter";
        s.replace_text = "tally";
        s.whole_word = whole_word;
        const auto t0 = std::chrono::steady_clock::now();
        count = ide::FindController(s, host).edit_replace_all();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Tests the last pass only; 104,858 matches are expected.
    if (count < 100000) state.SkipWithError("fewer matches than expected");
    state.counters["matches"] = count;
    // Multiplied by the iterations and divided by the manual time: 10.4858 MB in 0.5 s shows about
    // 21.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(f.text.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK_CAPTURE(ReplaceAll, plain, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReplaceAll, whole_word, true)->UseManualTime()->Unit(benchmark::kMillisecond);
