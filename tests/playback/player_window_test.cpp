// The player window and the terminal player on the Qt event loop (offscreen),
// and the end-to-end check that sound really comes out of QAudioSink.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <optional>

#include "playback/qt/player_window.h"
#include "playback/qt/terminal_player.h"
#include "playback/wav_file_sink.h"
#include "playback_rig.h"
#include "pulse_null_sink.h"

namespace vp::playback::testing {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "playback_gui_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *qApp;
}

// Runs the event loop until `done` holds or `ms` have passed.
template <typename Done>
bool SpinUntil(Done done, int ms = 15'000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// A window over a WAV-file sound device, which plays as fast as it is fed.
class PlayerWindowTest : public ::testing::Test {
  protected:
    PlayerWindowTest() { App(); }

    std::unique_ptr<PlayerWindow> openWindow(const std::string& name,
                                             const std::vector<std::uint8_t>& bytes,
                                             std::optional<std::string> displayName = {}) {
        path = folder.path() / name;
        WriteFile(path, bytes);
        auto window = std::make_unique<PlayerWindow>(
            path, prompter,
            PlayerWindowOptions{
                .displayName = std::move(displayName), .showAbout = {}, .device = &sink});
        window->show();
        return window;
    }

    TempFolder folder;
    std::filesystem::path path;
    ScriptedPrompter prompter;
    WavFileSink sink{folder.path() / "out.wav"};
};

TEST_F(PlayerWindowTest, AnInvalidFileShowsItsMessageAndLeavesOnlyExit) {
    const auto window = openWindow("bad.SP", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 1});
    ASSERT_TRUE(SpinUntil([&] { return !prompter.shown().empty(); }));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid file format."});
    EXPECT_EQ(window->windowTitle(), "Voice Parlex! Playback");
    EXPECT_EQ(window->fileNameBox()->text().toStdString(), path.string());
    EXPECT_FALSE(window->playButton()->isEnabled());
    EXPECT_FALSE(window->stopButton()->isEnabled());
    EXPECT_TRUE(window->pauseButton()->isEnabled());
    EXPECT_TRUE(window->statusLine()->isHidden());

    window->exitButton()->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PlayerWindowTest, PlaysPausesAndClosesByEscapeOnlyAfterThePlaybackEnded) {
    const auto window =
        openWindow("a.HQ", RecordingBytes(5, CodedBytes(7'200, 9)), "[RUD]/Folder A/a001.HQ");
    ASSERT_TRUE(SpinUntil([&] { return window->controller().hasPlayback(); }));
    EXPECT_EQ(window->fileNameBox()->text().toStdString(), "[RUD]/Folder A/a001.HQ");
    EXPECT_EQ(window->statusLine()->text().toStdString(), "Playing VOKA7");
    EXPECT_FALSE(window->playButton()->isEnabled());

    window->pauseButton()->click();
    EXPECT_EQ(window->pauseButton()->text().toStdString(), "Resume");
    window->pauseButton()->click();
    EXPECT_EQ(window->pauseButton()->text().toStdString(), "Pause");

    // Escape: the window stays until the worker has ended, then closes.
    window->reject();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(SpinUntil([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->controller().hasPlayback());
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(PlayerWindowTest, VolumeSliderTopIsLoudest) {
    const auto window = openWindow("v.LP", RecordingBytes(1, CodedBytes(180)));
    EXPECT_EQ(window->volumeSlider()->value(), 0);
    window->volumeSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FLOAT_EQ(window->controller().pipeline().volumeGain(), 0.9f);
    EXPECT_EQ(window->positionSlider()->maximum(), 99);
}

TEST(TerminalPlayerTest, ReportsEachBlockAndTheTotalAndWritesTheSound) {
    App();
    TempFolder folder;
    const auto data = CodedBytes(3'600, 4);
    const auto path = folder.path() / "t.SP";
    WriteFile(path, RecordingBytes(2, data));
    ScriptedPrompter prompter;
    std::vector<TerminalProgress> reports;
    TerminalPlayOptions options;
    options.volumePercent = 50;
    options.wavOutput = folder.path() / "t.wav";
    options.progress = [&](const TerminalProgress& progress) { reports.push_back(progress); };
    EXPECT_EQ(PlayInTerminal(path, prompter, options), TerminalPlayResult::Completed);

    ASSERT_EQ(reports.size(), 11u);
    for (int block = 0; block < 10; ++block) {
        EXPECT_EQ(reports[static_cast<std::size_t>(block)].percent, block * 10);
    }
    EXPECT_EQ(reports[9].time, "00:00:02");
    EXPECT_EQ(reports.back().percent, 100);
    EXPECT_EQ(reports.back().time, "00:00:03");
    std::ifstream wav(*options.wavOutput, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(wav), {}};
    const auto expected = ReferenceSamples(2, data, 360, 0, 0.5f);
    ASSERT_EQ(bytes.size(), 44 + expected.size() * 2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[44 + 2 * i]) |
                                      static_cast<std::uint8_t>(bytes[45 + 2 * i]) << 8);
        ASSERT_EQ(sample, expected[i]) << i;
    }
}

TEST(TerminalPlayerTest, ARefusedFileIsNotPlayed) {
    App();
    TempFolder folder;
    const auto path = folder.path() / "m.dat";
    WriteFile(path, RecordingBytes(4, CodedBytes(64)));
    ScriptedPrompter prompter;
    TerminalPlayOptions options;
    options.wavOutput = folder.path() / "m.wav";
    EXPECT_EQ(PlayInTerminal(path, prompter, options), TerminalPlayResult::NotPlayed);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid file extension"});
}

std::ptrdiff_t FirstLoud(const std::vector<std::int16_t>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 300) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::ptrdiff_t LastLoud(const std::vector<std::int16_t>& samples) {
    for (std::size_t i = samples.size(); i > 0; --i) {
        if (std::abs(samples[i - 1]) > 300) {
            return static_cast<std::ptrdiff_t>(i - 1);
        }
    }
    return -1;
}

// The normalised correlation of `part` with `whole` shifted by `lag`, over
// part[from, to).
double Correlation(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& part,
                   std::ptrdiff_t lag, std::size_t from, std::size_t to) {
    double dot = 0, partEnergy = 0, wholeEnergy = 0;
    for (std::size_t i = from; i < to; ++i) {
        const std::ptrdiff_t at = lag + static_cast<std::ptrdiff_t>(i);
        const double w = at >= 0 && at < static_cast<std::ptrdiff_t>(whole.size())
                             ? whole[static_cast<std::size_t>(at)]
                             : 0;
        dot += w * part[i];
        partEnergy += static_cast<double>(part[i]) * part[i];
        wholeEnergy += w * w;
    }
    return dot / std::sqrt(partEnergy * wholeEnergy + 1e-9);
}

// Where each stretch of `expected` was heard in `captured`. A loaded machine
// may starve the sound server for a moment, which plays silence and then
// goes on where it stopped: so each 50 ms piece is looked for a little after
// the previous one, first near the same shift, then up to a second later.
struct PieceMatch {
    std::size_t pieces = 0;       // loud pieces of `expected`
    std::size_t matched = 0;      // of those, heard with correlation > 0.9
    bool lastMatched = false;     // the final piece was heard
    std::ptrdiff_t firstLag = 0;  // shift of the first matched piece
    std::ptrdiff_t lastLag = 0;   // shift of the last matched piece
};

PieceMatch MatchPieces(const std::vector<std::int16_t>& captured,
                       const std::vector<std::int16_t>& expected) {
    constexpr std::size_t kPiece = 800;
    constexpr double kHeard = 0.9;
    const auto bestIn = [&](std::size_t from, std::ptrdiff_t low, std::ptrdiff_t high) {
        std::pair<double, std::ptrdiff_t> best{-1.0, 0};
        const auto limit = static_cast<std::ptrdiff_t>(captured.size()) -
                           static_cast<std::ptrdiff_t>(from + kPiece);
        for (std::ptrdiff_t lag = std::max(low, -static_cast<std::ptrdiff_t>(from));
             lag <= std::min(high, limit); ++lag) {
            const double correlation = Correlation(captured, expected, lag, from, from + kPiece);
            if (correlation > best.first) {
                best = {correlation, lag};
            }
        }
        return best;
    };
    PieceMatch match;
    std::optional<std::ptrdiff_t> lag;
    const auto whole = static_cast<std::ptrdiff_t>(captured.size());
    const auto begin = static_cast<std::size_t>(FirstLoud(expected));
    const auto end = static_cast<std::size_t>(LastLoud(expected));
    for (std::size_t from = begin; from + kPiece <= end; from += kPiece) {
        ++match.pieces;
        auto best = lag ? bestIn(from, *lag - 200, *lag + 200) : bestIn(from, -whole, whole);
        if (lag && best.first <= kHeard) {
            best = bestIn(from, *lag - 200, *lag + 16'000);
        }
        match.lastMatched = best.first > kHeard;
        if (match.lastMatched) {
            if (match.matched++ == 0) {
                match.firstLag = best.second;
            }
            match.lastLag = best.second;
            lag = best.second;
        }
    }
    return match;
}

TEST(PlayerEndToEndTest, TheDecodedSoundComesOutOfTheSystemsAudioOutput) {
    TempFolder folder;
    PulseNullSink pulse(folder.path(), 16'000);
    const std::string unavailable = pulse.start();
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
    App();  // after PULSE_SERVER points at the private server
    ASSERT_TRUE(pulse.startRecording());

    const auto data = CodedBytes(3'600, 17);  // "Speech SP", 3 seconds
    const auto path = folder.path() / "e2e.SP";
    WriteFile(path, RecordingBytes(2, data));
    ScriptedPrompter prompter;
    {
        PlayerWindow window(path, prompter);
        window.show();
        ASSERT_TRUE(SpinUntil([&] { return window.controller().hasPlayback(); }));
        ASSERT_TRUE(SpinUntil([&] { return !window.controller().hasPlayback(); }));
        EXPECT_EQ(window.timeBox()->text().toStdString(), "00:00:03");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto captured = pulse.stopRecording();
    EXPECT_TRUE(prompter.shown().empty()) << prompter.texts().front();

    const auto expected = ReferenceSamples(2, data, 360);
    ASSERT_GE(FirstLoud(captured), 0) << "nothing was heard";
    // The monitor joins a moment after the sound starts, so the first few
    // milliseconds may be missing; the rest is the decoded sound, in order,
    // to its end.
    const PieceMatch match = MatchPieces(captured, expected);
    ASSERT_GT(match.pieces, 50u);
    EXPECT_GE(match.matched * 10, match.pieces * 9) << match.matched << " of " << match.pieces;
    EXPECT_TRUE(match.lastMatched) << "the end of the recording was not heard";
    // The same length within one block (4,800 samples), once the silence a
    // starved sound server inserted is taken out.
    const auto inserted = match.lastLag - match.firstLag;
    const auto heard = LastLoud(captured) - FirstLoud(captured) - inserted;
    const auto decoded = LastLoud(expected) - FirstLoud(expected);
    EXPECT_LE(std::abs(heard - decoded), 4'800)
        << heard << " heard, " << decoded << " decoded, " << inserted << " inserted";
}

}  // namespace
}  // namespace vp::playback::testing
