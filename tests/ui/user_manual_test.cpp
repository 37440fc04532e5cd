// Help > "User Manual": the manual's name, and the three ways it ends.
#include <gtest/gtest.h>

#include "ui/user_manual.h"
#include "window_rig.h"

namespace vp::ui::testing {
namespace {

// The program is taken only when the command starts with a quote whose closing quote d lies in 3
// to 255. For example, "ab" closes at 3, 254 characters close at 255, and 255 characters close at
// 256 and fail.
TEST(UserManualTest, ProgramPathOnlyFromAQuotedCommand) {
    const struct {
        std::string command;
        std::optional<std::string> program;
    } cases[] = {
        {"\"/usr/bin/evince\" %U", "/usr/bin/evince"},
        {"\"C:\\Acrobat\\AcroRd32.exe\" \"%1\"", "C:\\Acrobat\\AcroRd32.exe"},
        {"/usr/bin/evince %U", std::nullopt},  // not quoted
        {"\"/usr/bin/evince", std::nullopt},   // not closed
        {"\"a\" x", std::nullopt},             // closing quote at 2: it must stand after 2
        {"\"ab\" x", "ab"},
        {"\"" + std::string(254, 'p') + "\"", std::string(254, 'p')},  // d = 255
        {"\"" + std::string(255, 'p') + "\"", std::nullopt},           // d = 256
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming the command names the failing case.
        EXPECT_EQ(ReaderProgramFromCommand(c.command), c.program) << c.command;
    }
}

// The manual is declared after the folder, reader and prompter, so they are built before it refers
// to them.
struct ManualRig {
    fs::path folder = ScratchFolder("manual");
    ScriptedPrompter prompter;
    FixedPdfReader reader{"\"/usr/bin/pdf-reader\" %U"};
    UserManual manual{folder, reader, prompter};
};

// With no help.ini and no file, the default name RA1000.PDF is reported and no reader is started.
TEST(UserManualTest, MissingManualIsNotFound) {
    ManualRig rig;
    EXPECT_EQ(rig.manual.open(), UserManual::Outcome::NotFound);
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Can not find RA1000.PDF."});
    EXPECT_TRUE(rig.reader.started().empty());
}

TEST(UserManualTest, NoRegisteredReaderOrAnUnquotedOneAsksToInstallOne) {
    for (const std::optional<std::string>& command :
         {std::optional<std::string>(), std::optional<std::string>("/usr/bin/pdf-reader %U")}) {
        ManualRig rig;
        // The rig's own manual holds the rig's reader, so a second UserManual is built on this
        // reader instead.
        FixedPdfReader reader(command);
        UserManual manual(rig.folder, reader, rig.prompter);
        WriteFile(rig.folder / "RA1000.PDF", "%PDF-1.4");
        // Both an absent command and an unquoted one end as NoReader, even though the manual
        // exists.
        EXPECT_EQ(manual.open(), UserManual::Outcome::NoReader);
        EXPECT_EQ(rig.prompter.texts(),
                  std::vector<std::string>{
                      "Can not open RA1000.PDF, please install Acrobat Reader first."});
        EXPECT_TRUE(reader.started().empty());
    }
}

TEST(UserManualTest, HelpIniNamesTheManualThatIsStarted) {
    ManualRig rig;
    WriteFile(rig.folder / "help.ini", "VoiceParlex-Manual.pdf\r\nignored\n");
    WriteFile(rig.folder / "VoiceParlex-Manual.pdf", "%PDF-1.4");
    WriteFile(rig.folder / "RA1000.PDF", "%PDF-1.4");
    // The first line, with its CR LF dropped, names the manual, and later lines are ignored.
    EXPECT_EQ(rig.manual.manualName(), "VoiceParlex-Manual.pdf");
    EXPECT_EQ(rig.manual.open(), UserManual::Outcome::Started);
    EXPECT_TRUE(rig.prompter.shown().empty());
    ASSERT_EQ(rig.reader.started().size(), 1u);
    // The reader is started with the program taken from the quoted command and the manual's full
    // path as its only argument.
    EXPECT_EQ(rig.reader.started()[0].program, "/usr/bin/pdf-reader");
    EXPECT_EQ(rig.reader.started()[0].arguments,
              std::vector<std::string>{(rig.folder / "VoiceParlex-Manual.pdf").string()});

    // A help.ini naming a file that is not there is reported under that name.
    WriteFile(rig.folder / "help.ini", "Other.pdf");
    EXPECT_EQ(rig.manual.open(), UserManual::Outcome::NotFound);
    // The name from help.ini is used even when that file is missing.
    EXPECT_EQ(rig.prompter.texts().back(), "Can not find Other.pdf.");
    // An empty first line keeps the default name; a long one is cut to 99 characters.
    WriteFile(rig.folder / "help.ini", "\n");
    EXPECT_EQ(rig.manual.manualName(), "RA1000.PDF");
    WriteFile(rig.folder / "help.ini", std::string(150, 'm'));
    EXPECT_EQ(rig.manual.manualName(), std::string(99, 'm'));
}

TEST(UserManualTest, TheWindowsHelpCommandOpensIt) {
    WindowRig rig;
    // The window's manual looks in the rig's data folder, which holds no manual, so the default
    // name is reported.
    rig.window->command(CMD_USER_MANUAL);
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Can not find RA1000.PDF."});
}

}  // namespace
}  // namespace vp::ui::testing
