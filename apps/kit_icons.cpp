// kit_icons: writes the programs' icons, drawn as their windows draw them, into a hicolor tree:
// kit_icons <folder>  ->  <folder>/hicolor/<n>x<n>/apps/valdor-<program>.png
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ide/ui/splash.h"
#include "logic/gates/ui/frame.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit_icons <folder>\n");
        return 2;
    }
    // QPixmap can only be used once a QGuiApplication exists, so this stands before any drawing.
    QGuiApplication app(argc, argv);
    const std::string root = argv[1];
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dir =
            root + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        // With ec a failure does not throw; a folder that could not be made shows up as a failed
        // save below.
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const QPixmap ide = ide::ide_program_pixmap(size);
        const QPixmap lt = logic::lt_program_pixmap(size);
        // Three names share one pixmap, so each size writes four files from two drawings, 32 files
        // for the 8 sizes. The first pair, spelled out, fixes the element type for the braced
        // ones.
        for (const auto& [name, pm] :
             {std::pair{"br6_vu12", &ide}, {"vek12", &ide}, {"br6_tuva", &ide}, {"voltrix", &lt}}) {
            const std::string file = dir + "/valdor-" + name + ".png";
            if (!pm->save(QString::fromStdString(file), "PNG")) {
                std::fprintf(stderr, "kit_icons: cannot write '%s'\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
