// Format (its refusals, the format window run to its end) with the window's
// logic over the flash writer, and the two Properties boxes in English and
// Japanese.
#include <gtest/gtest.h>

#include "flows_rig.h"

namespace vp::ui::testing {
namespace {

using Texts = std::vector<std::string>;

// "voiceparlex.ini" listing `images` images, the images and the
// flash-writer program, in `folder`. Twelve images get a thirteenth line too,
// which is never read.
void WriteFlashFiles(const fs::path& folder, int images, std::size_t imageBytes = 600) {
    // Each list line is "imageN.bin, 100000+N" ending in CRLF. Each image is imageBytes copies of
    // the letter 'a'+N. For example, images=2 writes image0.bin and image1.bin with two lines.
    // images=12 loops 13 times, so image12.bin and its line are written as well.
    std::string list = "[RUD] images\r\n";
    const int lines = images == 12 ? 13 : images;
    for (int i = 0; i < lines; ++i) {
        const std::string name = "image" + std::to_string(i) + ".bin";
        list += name + ", " + std::to_string(100000 + i) + "\r\n";
        WriteFile(folder / name, std::string(imageBytes, static_cast<char>('a' + i)));
    }
    // The list is written after the images, and the program file is a fixed 1000 bytes.
    WriteFile(folder / "voiceparlex.ini", list);
    WriteFile(folder / "FlashWriter.bin", std::string(1000, 'w'));
}

// This fixture drives FlashWriterWindow alone on a RecorderRig, without the main window. `changes`
// counts calls of the window's change callback.
class FormatWindow : public ::testing::Test {
  protected:
    device::testing::RecorderRig recorder;
    ScriptedPrompter prompter;
    ManualMessageQueue queue;
    fs::path folder = ScratchFolder("flash");
    int changes = 0;
    // The window is declared after queue, prompter and folder because members are built in
    // declaration order and the window takes references to them.
    FlashWriterWindow window{queue, prompter, folder, [this] { ++changes; }};

    void SetUp() override {
        // The device is opened before each test and the request log is cleared, so requests()
        // counts only what a window sends.
        recorder.useNtWithRecorderOnDrive2();
        ASSERT_TRUE(device::DarOpenDevice("Vortane "));
        recorder.recorder->clearRequests();
    }
    std::size_t requests() const { return recorder.recorder->requests().size(); }
};

TEST_F(FormatWindow, TwelveImagesRunTheBarToItsEndAndThenOfferDone) {
    WriteFlashFiles(folder, 12);
    ASSERT_TRUE(window.open());
    // With twelve images the bar's maximum is 15.
    EXPECT_EQ(window.progressMaximum(), 15);
    EXPECT_FALSE(window.doneEnabled());
    queue.runUntilIdle();

    // The expected positions are 0 and 1, then 2 through 13 (one per image), then a jump straight
    // to 15.
    std::vector<int> expected{0, 1};
    for (int i = 0; i < 12; ++i) {
        expected.push_back(i + 2);
    }
    expected.push_back(15);
    EXPECT_EQ(window.positionsShown(), expected);
    EXPECT_TRUE(window.doneEnabled());
    EXPECT_GT(changes, 12);
    EXPECT_EQ(window.state(), firmware::FlashWriter::State::Done);
    // Thirteen images were written: the program and twelve images. Index 12 is absent, so the
    // thirteenth list line never reaches the recorder.
    EXPECT_EQ(recorder.recorder->flashImages().size(), 13u);  // the program and twelve images
    EXPECT_FALSE(recorder.recorder->flashImages().contains(12));
    EXPECT_EQ(recorder.recorder->formatCount(), 1);
    EXPECT_TRUE(prompter.shown().empty());
    window.close();
    EXPECT_TRUE(window.closed());
}

TEST_F(FormatWindow, RefusedFlashFilesAreToldOnceAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string message;
    };
    // Every case rebuilds the folder from nothing. The first case prepares nothing, so the folder
    // is left empty.
    const Case cases[] = {
        {"no list", [] {}, "Warn: can not find flash files or flash files error."},
        {"a list without the brackets",
         [&] {
             WriteFlashFiles(folder, 2);
             // This overwrites the list with lines that have no brackets and no comma.
             WriteFile(folder / "voiceparlex.ini", "RUD\r\nimage0.bin 100\r\n");
         },
         "Warn: can not find flash files or flash files error."},
        {"a missing image",
         [&] {
             WriteFlashFiles(folder, 2);
             fs::remove(folder / "image1.bin");
         },
         "Warn: can not find flash files or flash files error."},
        {"no flash-writer program",
         [&] {
             WriteFlashFiles(folder, 2);
             fs::remove(folder / "FlashWriter.bin");
         },
         "Warn: can not find flash files or flash files error."},
        {"an image too large", [&] { WriteFlashFiles(folder, 2, 15'872); },
         "File exceed size limit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.prepare();
        prompter.clear();
        // A fresh window is used for each case. Its open must fail, leave it closed, show exactly
        // one message, start no step timer and send no request.
        FlashWriterWindow refused(queue, prompter, folder);
        EXPECT_FALSE(refused.open());
        EXPECT_TRUE(refused.closed());
        EXPECT_EQ(prompter.texts(), (Texts{c.message}));
        EXPECT_FALSE(queue.timerActive(firmware::kFlashStepTimer));
        EXPECT_EQ(requests(), 0u);
    }
}

TEST_F(FormatWindow, ARefusedFlashWriterProgramStopsWithDoneOff) {
    WriteFlashFiles(folder, 2);
    // A fault on the program's address makes its write fail. The run stops after position 0, with
    // Done still off.
    recorder.recorder->faults().failAddresses.insert(0xF900 + firmware::kFlashWriterIndex);
    ASSERT_TRUE(window.open());
    queue.runUntilIdle();
    EXPECT_EQ(window.state(), firmware::FlashWriter::State::Stopped);
    EXPECT_FALSE(window.doneEnabled());
    EXPECT_EQ(window.positionsShown(), (std::vector<int>{0}));
    EXPECT_FALSE(queue.timerActive(firmware::kFlashStepTimer));
}

// The step timer must end both when the window is closed while it runs and when the window is
// destroyed without closing.
TEST_F(FormatWindow, TheStepTimerNeverOutlivesTheWindow) {
    WriteFlashFiles(folder, 4);
    {
        FlashWriterWindow closedEarly(queue, prompter, folder);
        ASSERT_TRUE(closedEarly.open());
        queue.advance(1'150);  // the program, then the first image a second later
        EXPECT_EQ(closedEarly.progressPosition(), 2);
        closedEarly.close();  // Escape while it runs
        EXPECT_FALSE(queue.timerActive(firmware::kFlashStepTimer));
        EXPECT_FALSE(closedEarly.doneEnabled());
    }
    {
        FlashWriterWindow destroyed(queue, prompter, folder);
        ASSERT_TRUE(destroyed.open());
        // The second window leaves its scope 150 ms into the run, so only the destructor can stop
        // its timer.
        queue.advance(150);
    }
    EXPECT_FALSE(queue.timerActive(firmware::kFlashStepTimer));
    const std::size_t before = requests();
    // Another ten seconds on the queue bring no new request and no format.
    queue.advance(10'000);
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(recorder.recorder->formatCount(), 0);
}

// This fixture uses the full FlowsRig, so CMD_FORMAT passes through the main window's flows and
// the headless format window.
class FormatFlow : public ::testing::Test {
  protected:
    FlowsRig rig;
    void SetUp() override { rig.start(); }
};

TEST_F(FormatFlow, RefusalsAndARunThatEndsAtTheFolderList) {
    rig.recorderPane().openFolder(1);
    rig.prompter().queue(PromptAnswer::No);
    rig.window().command(CMD_FORMAT);
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Would you format the Voice Parlex ! ?"}));
    EXPECT_EQ(rig.prompter().shown()[0].caption, "FORMAT Voice Parlex !");

    rig.prompter().clear();
    // The question is still asked with no queued answer. Then the not-removable identity is
    // reported as not connected, and the format window is never run.
    rig.recorder().identity().removable = false;  // not the recorder's answer
    rig.window().command(CMD_FORMAT);
    EXPECT_EQ(rig.prompter().texts(),
              (Texts{"Would you format the Voice Parlex ! ?", "Voice Parlex! not connected."}));
    EXPECT_EQ(rig.flashWriter.runs, 0);

    rig.prompter().clear();
    rig.recorder().identity().removable = true;
    WriteFlashFiles(rig.base.scratch / "flash", 3);
    rig.window().command(CMD_FORMAT);
    EXPECT_EQ(rig.flashWriter.runs, 1);
    // With three images the run shows 0, then 1 through 4, then 15, ending at the same maximum as
    // with twelve images.
    EXPECT_EQ(rig.flashWriter.positions, (std::vector<int>{0, 1, 2, 3, 4, 15}));
    EXPECT_EQ(rig.recorder().formatCount(), 1);
    // After the format the pane is back at the five-row folder list, and folder 1 is empty.
    EXPECT_EQ(rig.recorderPane().currentFolder(), kFolderList);
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 5);
    EXPECT_TRUE(rig.state().folder(1).empty());

    rig.prompter().clear();
    rig.base.unplug();
    // Once the recorder is unplugged and the removal has been handled, Format skips its question
    // and only reports that nothing is connected.
    rig.window().deviceRemovalComplete();
    rig.prompter().clear();
    rig.window().command(CMD_FORMAT);
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Voice Parlex! not connected."}));
}

// One set of expected box texts per system language.
struct PropertiesCase {
    int language;
    std::string recording;      // A002, Speech HQ, 19,200 bytes
    std::string other;          // Welcome.txt
    std::string textFile;       // note.txt, 5 bytes; LOCAL stands for the folder
    std::string recordingFile;  // x.SP: Speech SP, 2,400 bytes after its header
    std::string caption;
};

class PropertiesTexts : public ::testing::TestWithParam<PropertiesCase> {};

// Replaces the first "LOCAL" (five characters) with the folder, and returns the text unchanged if
// there is none. For example, "Location:LOCAL" with "/tmp/l/" gives "Location:/tmp/l/".
std::string WithFolder(std::string text, const std::string& folder) {
    const auto at = text.find("LOCAL");
    return at == std::string::npos ? text : text.replace(at, 5, folder);
}

TEST_P(PropertiesTexts, OfRecorderAndLocalItems) {
    const PropertiesCase& c = GetParam();
    FlowsRig rig;
    rig.start();
    // The language is set after start() and before any box is shown, so every one of the four
    // texts uses it.
    SetSystemLanguage(c.language);
    const std::string localFolder = rig.local.string() + "/";
    WriteFile(rig.local / "note.txt", "hello");
    std::string recording = RecordingBytes(2);
    // The header from RecordingBytes(2) is padded to 8 + 2400 bytes. That gives the 2408 size and
    // the two-second voice length of the SP case.
    recording.resize(8 + 2400, 'x');
    WriteFile(rig.local / "x.SP", recording);
    rig.localPane().fill();
    // The Other file's size is its stream less 512 bytes, and the test appends it to the expected
    // text.
    const std::size_t welcomeSize = rig.state().folder(5)[0].stream.size() - 512;

    rig.recorderPane().openFolder(1);
    rig.selectRecorderRows({2});
    rig.window().command(CMD_PROPERTIES);
    rig.recorderPane().openFolder(5);
    rig.selectRecorderRows({1});
    rig.window().doubleClicked(PaneSide::Recorder, 1);  // an Other file shows its properties
    rig.selectLocalLabels({"note.txt"});
    rig.window().command(CMD_PROPERTIES);
    rig.selectLocalLabels({"x.SP"});
    rig.window().command(CMD_LOCAL_PROPERTIES);

    // The four boxes come in this order: the recording, the Other file through double-click, then
    // the two local files.
    ASSERT_EQ(rig.prompter().shown().size(), 4u);
    EXPECT_EQ(rig.prompter().shown()[0].text, c.recording);
    EXPECT_EQ(rig.prompter().shown()[1].text, c.other + std::to_string(welcomeSize));
    EXPECT_EQ(rig.prompter().shown()[2].text, WithFolder(c.textFile, localFolder));
    EXPECT_EQ(rig.prompter().shown()[3].text, WithFolder(c.recordingFile, localFolder));
    for (const ScriptedPrompter::Shown& box : rig.prompter().shown()) {
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, PromptIcon::Information);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, PropertiesTexts,
    ::testing::Values(
        PropertiesCase{kLanguageEnglish,
                       "Name: a002\r\n\nLocation: Folder A\r\n\nType: Speech HQ\r\n\n"
                       "Voice Length: 00:08 (min:sec)",
                       "Name: Welcome.txt\r\n\nLocation: Other\r\n\nSize: ",
                       "Name: note.txt        \r\n\nLocation:LOCAL\r\n\nSize:5\r\n\n",
                       "Name: x.SP        \r\n\nLocation:LOCAL\r\n\nSize:2408\r\n\n"
                       "Type: Speech SP\r\n\nVoice Length: 00:02 (min:sec)",
                       "Properties"},
        PropertiesCase{kLanguageJapanese,
                       "ファイル名: a002\r\n\n保存場所: Folder A\r\n\n録音モード: Speech HQ\r\n\n"
                       "録音時間: 00:08 (min:sec)",
                       "ファイル名: Welcome.txt\r\n\n保存場所: Other\r\n\nサイズ: ",
                       "ファイル名: note.txt        \r\n\n保存場所:LOCAL\r\n\nサイズ:5\r\n\n",
                       "ファイル名: x.SP        \r\n\n保存場所:LOCAL\r\n\nサイズ:2408\r\n\n"
                       "録音モード: Speech SP\r\n\n録音時間: 00:02 (min:sec)",
                       "プロパティー"}));

// Properties needs a file row. A folder row at the folder list and the empty-label row inside
// folder 1 each get the same hint.
TEST(RecorderProperties, NeedAFileInAFolder) {
    FlowsRig rig;
    rig.start();
    rig.selectRecorderRows({0});  // a folder row
    rig.window().command(CMD_PROPERTIES);
    rig.recorderPane().openFolder(1);
    rig.selectRecorderRows({0});  // the "up" row
    rig.flows.properties(PaneSide::Recorder);
    EXPECT_EQ(rig.prompter().texts(),
              (Texts{"Please select file first.", "Please select file first."}));
}

}  // namespace
}  // namespace vp::ui::testing
