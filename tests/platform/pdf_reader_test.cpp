// Finding the desktop's PDF reader the freedesktop.org way, on a scratch
// tree of configuration and data folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/pdf_reader.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch tree, named after the running test so tests never share folders.
// The "home-data" data folder is listed before "data", and the bin folder holds two executable
// shell scripts for the command lookups to find.
struct DesktopTree {
    fs::path root =
        fs::path(::testing::TempDir()) /
        ("vp-pdf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    DesktopSearchPaths paths;

    DesktopTree() {
        // Clears whatever an earlier run of the same test left behind, so an old mimeapps.list or
        // cache cannot change the results.
        fs::remove_all(root);
        paths.configDirs = {root / "config"};
        paths.dataDirs = {root / "home-data", root / "data"};
        paths.programDirs = {root / "bin"};
        fs::create_directories(root / "bin");
        for (const char* program : {"evince", "okular"}) {
            std::ofstream(root / "bin" / program) << "#!/bin/sh\n";
            // Mode 0755 makes the scripts executable; the expected commands below resolve "okular"
            // and "evince" to these files.
            chmod((root / "bin" / program).c_str(), 0755);
        }
    }
    // Parent folders are made first, since std::ofstream does not create directories and would
    // silently write nothing.
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
};

TEST(PdfReaderTest, UserDefaultWinsOverTheCache) {
    DesktopTree tree;
    // With only the cache present, its first entry for the type is the answer.
    tree.write("data/applications/mimeinfo.cache",
               "[MIME Cache]\napplication/pdf=org.gnome.Evince.desktop;\n");
    EXPECT_EQ(DefaultApplicationFor("application/pdf", tree.paths), "org.gnome.Evince.desktop");
    // The Default Applications entry in mimeapps.list beats both the cache and Added Associations,
    // and the first name in its list is chosen.
    tree.write(
        "config/mimeapps.list",
        "[Added Associations]\napplication/pdf=x.desktop;\n"
        "[Default "
        "Applications]\ntext/plain=gedit.desktop\napplication/pdf=okular.desktop;evince.desktop\n");
    EXPECT_EQ(DefaultApplicationFor("application/pdf", tree.paths), "okular.desktop");
    EXPECT_EQ(DefaultApplicationFor("image/png", tree.paths), std::nullopt);
}

TEST(PdfReaderTest, ExecLineBecomesAQuotedAbsoluteCommand) {
    DesktopTree tree;
    // The Exec in the Desktop Action group comes first in the file, but the expected command shows
    // that only the Desktop Entry group's Exec is used.
    tree.write(
        "data/applications/okular.desktop",
        "[Desktop Action New]\nExec=nothing\n[Desktop Entry]\nName=Okular\nExec=okular %U\n");
    tree.write("home-data/applications/quoted.desktop",
               "[Desktop Entry]\nExec=\"evince\" --fullscreen %f\n");
    // A program not found in programDirs yields nullopt, just like an absent file or a name
    // containing "..".
    tree.write("data/applications/missing.desktop", "[Desktop Entry]\nExec=not-installed %f\n");
    tree.write("config/mimeapps.list", "[Default Applications]\napplication/pdf=okular.desktop\n");

    const std::string bin = (tree.root / "bin").string();
    EXPECT_EQ(QuotedExecCommand("okular.desktop", tree.paths), "\"" + bin + "/okular\" %U");
    EXPECT_EQ(QuotedExecCommand("quoted.desktop", tree.paths),
              "\"" + bin + "/evince\" --fullscreen %f");
    EXPECT_EQ(QuotedExecCommand("missing.desktop", tree.paths), std::nullopt);
    EXPECT_EQ(QuotedExecCommand("absent.desktop", tree.paths), std::nullopt);
    EXPECT_EQ(QuotedExecCommand("../okular.desktop", tree.paths), std::nullopt);
    // The registered command follows the mimeapps.list default, okular.
    EXPECT_EQ(DesktopPdfReader(tree.paths).registeredCommand(), "\"" + bin + "/okular\" %U");
}

TEST(PdfReaderTest, StartRunsTheProgramDetached) {
    DesktopTree tree;
    const fs::path marker = tree.root / "started";
    DesktopPdfReader reader(tree.paths);
    // With -c, the first argument after the script becomes $0, so the marker file receives
    // "manual.pdf".
    reader.start("/bin/sh", {"-c", "echo \"$0\" > '" + marker.string() + "'", "manual.pdf"});
    // start does not wait for the child, so this polls for up to 200 × 10 ms, or two seconds.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) {
        ::usleep(10'000);
    }
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "manual.pdf");
    reader.start("/nonexistent/reader", {"x.pdf"});  // not reported, no zombie left
}

}  // namespace
}  // namespace vp
