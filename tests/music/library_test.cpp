// The two shared libraries through their exported entry points: what they
// export, the frame counts, refusals, re-initialisation, separate states,
// hostile input, and the codebook file beside the library or named by
// QM_CODEBOOKS. Tests that need a library's first initialisation load a
// private copy of it, which starts with a fresh state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codebook_image.h"
#include "music_decoder.h"
#include "music_test_support.h"
#include "qma.h"
#include "qmb.h"

namespace vp::music {
namespace {

using testing::CodebookImage;
using testing::RandomBytes;
using testing::ScratchDirectory;
using testing::TrainedStandInCodebooks;
using testing::WriteFile;

// The libraries linked here must use their built-in codebooks whatever the
// developer's environment says; the codebook tests set the variable themselves.
class WithoutCodebookVariable : public ::testing::Environment {
  public:
    // Runs once before any test, so a QM_CODEBOOKS set in the shell cannot change what the linked
    // libraries load.
    void SetUp() override { ::unsetenv("QM_CODEBOOKS"); }
};
// Registration happens during static initialisation, before main starts the tests; gtest takes
// ownership of the environment object.
const ::testing::Environment* const kWithoutCodebookVariable =
    ::testing::AddGlobalTestEnvironment(new WithoutCodebookVariable);

using InitFunction = int (*)(int);
using DecodeFunction = int (*)(const unsigned char*, short, short*, short*);

// One library under test: its file, the prefix of its exported names, the same entry points linked
// directly, and the parameter set it decodes with.
struct Build {
    const char* name;
    const char* libraryPath;
    const char* prefix;
    InitFunction init;
    DecodeFunction decode;
    const MusicParams* params;
};

const Build kQma{"qma", QMA_LIBRARY_PATH, "QMA", QMA_DECINIT, QMA_DECODER, &kMusicSp};
const Build kQmb{"qmb", QMB_LIBRARY_PATH, "QMB", QMB_DECINIT, QMB_DECODER, &kMusicLp};

// Decodes `words` words of `stream` with a library and returns the samples
// written (sized by the count), checking that nothing past them was touched.
std::vector<short> DecodeWith(DecodeFunction decode, const std::vector<std::uint8_t>& stream,
                              int words) {
    // Every sample is pre-filled with the 0x5A5A marker, and count starts at -1 so a decoder that
    // never reports a count fails the check below.
    const int frames = 300;  // room for more than a call may ever write
    std::vector<short> dst(static_cast<std::size_t>(frames) * kLines, 0x5A5A);
    short count = -1;
    decode(stream.data(), static_cast<short>(words), dst.data(), &count);
    EXPECT_GE(count, 0);
    // Any marker overwritten at or after the reported count means the decoder wrote more samples
    // than it claimed.
    for (std::size_t i = static_cast<std::size_t>(std::max<short>(count, 0)); i < dst.size(); ++i) {
        if (dst[i] != 0x5A5A) {
            ADD_FAILURE() << "sample " << i << " written beyond the count " << count;
            break;
        }
    }
    // Trimming to the count lets callers compare only the samples the decoder reports.
    dst.resize(static_cast<std::size_t>(std::max<short>(count, 0)));
    return dst;
}

// The same stream through the core with the built-in codebooks.
std::vector<short> DecodeWithCore(const MusicParams& params, const Codebooks& books,
                                  const std::vector<std::uint8_t>& stream) {
    MusicDecoder decoder;
    InitialiseMusicDecoder(decoder, kTransformLength, books);
    // Only whole frames are decoded, so trailing bytes of a partial frame are dropped just as the
    // libraries drop them.
    const int frames = static_cast<int>(stream.size()) / params.bytesPerFrame();
    std::vector<short> samples(static_cast<std::size_t>(frames) * kLines);
    DecodeMusicFrames(decoder, params, stream.data(), frames * params.wordsPerFrame,
                      samples.data());
    return samples;
}

// A private copy of a library in a scratch folder, loaded with its own state.
class LibraryCopy {
  public:
    // Copying into a scratch folder gives the library a path of its own and lets a test put a
    // codebook file beside it; RTLD_LOCAL keeps the copy's symbols out of the global namespace so
    // the lookups reach the copy's own entry points.
    LibraryCopy(const Build& build, const std::filesystem::path& folder) {
        const std::filesystem::path copy =
            folder / std::filesystem::path(build.libraryPath).filename();
        std::filesystem::copy_file(build.libraryPath, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        handle_ = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            // If dlopen fails, both pointers stay null and loaded() reports false, so the test
            // stops at its assertion instead of calling null.
            init = reinterpret_cast<InitFunction>(
                ::dlsym(handle_, (std::string(build.prefix) + "_DECINIT").c_str()));
            decode = reinterpret_cast<DecodeFunction>(
                ::dlsym(handle_, (std::string(build.prefix) + "_DECODER").c_str()));
        }
    }
    ~LibraryCopy() {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    LibraryCopy(const LibraryCopy&) = delete;
    LibraryCopy& operator=(const LibraryCopy&) = delete;

    bool loaded() const { return init != nullptr && decode != nullptr; }

    InitFunction init = nullptr;
    DecodeFunction decode = nullptr;

  private:
    void* handle_ = nullptr;
};

// The build's name becomes the suffix of each parameterised test name, such as qma or qmb.
std::string BuildName(const ::testing::TestParamInfo<Build>& test) {
    return test.param.name;
}

class MusicLibraryTest : public ::testing::TestWithParam<Build> {};

INSTANTIATE_TEST_SUITE_P(Builds, MusicLibraryTest, ::testing::Values(kQma, kQmb), BuildName);

// nm -D --defined-only lists the dynamic symbols the library defines; the sscanf pattern skips the
// address and keeps the type letter and name, so lines without an address are not counted. An
// empty set means nm could not be run, since its errors are discarded.
TEST_P(MusicLibraryTest, ExportsExactlyItsTwoEntryPoints) {
    const Build& build = GetParam();
    const std::string command =
        std::string("nm -D --defined-only '") + build.libraryPath + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        GTEST_SKIP() << "cannot run nm";
    }
    std::set<std::string> exported;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        char type = 0;
        std::array<char, 256> name{};
        if (std::sscanf(line.data(), "%*s %c %255s", &type, name.data()) == 2) {
            exported.insert(name.data());
        }
    }
    if (exported.empty()) {
        GTEST_SKIP() << "nm not available";
    }
    const std::string prefix = build.prefix;
    EXPECT_EQ(exported, (std::set<std::string>{prefix + "_DECINIT", prefix + "_DECODER"}));
}

TEST_P(MusicLibraryTest, CountsWholeFramesOnly) {
    const Build& build = GetParam();
    const int frameWords = build.params->wordsPerFrame;
    // 1280 bytes hold 640 words, enough for ten frames of either library, the largest case below.
    const auto stream = RandomBytes(2 * 40 * 16, 1);
    struct Case {
        int words;
        int samples;
    };
    // qma: 15 words no frame, 33 words two frames; qmb: 29 words two frames.
    const Case cases[] = {{frameWords - 1, 0},
                          {frameWords, 128},
                          {2 * frameWords + 1, 256},
                          {3 * frameWords - 1, 256},
                          {0, 0},
                          {-1, 0},
                          {-frameWords, 0},
                          {-32768, 0},
                          {10 * frameWords, 1280}};
    // Each case re-initialises first, so a case's partial or refused input cannot change the state
    // the next one starts from.
    for (const Case& c : cases) {
        ASSERT_EQ(build.init(256), 1);
        EXPECT_EQ(DecodeWith(build.decode, stream, c.words).size(),
                  static_cast<std::size_t>(c.samples))
            << build.name << " given " << c.words << " words";
    }
}

// A call given one word short of a frame must decode nothing and consume nothing: the full call
// that follows must give exactly what it gave without the short call in between.
TEST_P(MusicLibraryTest, ShortInputLeavesTheStreamUntouched) {
    const Build& build = GetParam();
    const int frameWords = build.params->wordsPerFrame;
    const auto first = RandomBytes(static_cast<std::size_t>(frameWords) * 2, 2);
    const auto second = RandomBytes(static_cast<std::size_t>(frameWords) * 2, 3);
    ASSERT_EQ(build.init(256), 1);
    DecodeWith(build.decode, first, frameWords);
    const auto expected = DecodeWith(build.decode, second, frameWords);

    ASSERT_EQ(build.init(256), 1);
    DecodeWith(build.decode, first, frameWords);
    EXPECT_TRUE(DecodeWith(build.decode, second, frameWords - 1).empty());
    EXPECT_EQ(DecodeWith(build.decode, second, frameWords), expected);  // history kept
}

// 255 frames of 128 samples is 32640, which fits a short count; 256 frames would be 32768 and
// would not, so the 300 frames offered are cut at 255.
TEST_P(MusicLibraryTest, DecodesAtMost255FramesACallSoThatTheCountStaysTrue) {
    const Build& build = GetParam();
    const int frames = 300;
    const auto stream =
        RandomBytes(static_cast<std::size_t>(frames) * build.params->bytesPerFrame(), 3);
    ASSERT_EQ(build.init(256), 1);
    EXPECT_EQ(DecodeWith(build.decode, stream, frames * build.params->wordsPerFrame).size(),
              32640U);
}

// The library with its built-in tables must agree sample for sample with the core decoder given
// the same tables and the same whole frames.
TEST_P(MusicLibraryTest, MatchesTheCoreWithItsParameterSet) {
    const Build& build = GetParam();
    const auto stream =
        RandomBytes(static_cast<std::size_t>(20) * build.params->bytesPerFrame(), 4);
    ASSERT_EQ(build.init(256), 1);
    EXPECT_EQ(DecodeWith(build.decode, stream, 20 * build.params->wordsPerFrame),
              DecodeWithCore(*build.params, BuiltInCodebooks(), stream));
}

// The second call continues from the history left by the first, so its output differs;
// initialising again must make the same stream decode exactly as the first time.
TEST_P(MusicLibraryTest, ReinitialisingRestartsTheStream) {
    const Build& build = GetParam();
    const int words = 6 * build.params->wordsPerFrame;
    const auto stream = RandomBytes(static_cast<std::size_t>(words) * 2, 5);
    ASSERT_EQ(build.init(256), 1);
    const auto first = DecodeWith(build.decode, stream, words);
    const auto continued = DecodeWith(build.decode, stream, words);  // overlaps the last frame
    ASSERT_EQ(build.init(256), 1);
    EXPECT_EQ(DecodeWith(build.decode, stream, words), first);
    EXPECT_NE(continued, first);
}

// A refused length must leave the decoder unwilling to decode even though an earlier test
// initialised it successfully, and a call with a null source or destination must report zero
// samples.
TEST_P(MusicLibraryTest, RefusesOtherTransformLengthsAndMissingPointers) {
    const Build& build = GetParam();
    const auto stream = RandomBytes(2 * 16, 6);
    std::vector<short> dst(128);
    short count = -1;
    for (int length : {0, 128, 255, 257, 512, -256}) {
        EXPECT_EQ(build.init(length), 0) << length;
        EXPECT_TRUE(DecodeWith(build.decode, stream, 16).empty()) << length;
    }
    ASSERT_EQ(build.init(256), 1);
    EXPECT_EQ(DecodeWith(build.decode, stream, 16).size(), 128U);
    build.decode(nullptr, 16, dst.data(), &count);
    EXPECT_EQ(count, 0);
    count = -1;
    build.decode(stream.data(), 16, nullptr, &count);
    EXPECT_EQ(count, 0);
    build.decode(stream.data(), 16, dst.data(), nullptr);  // nowhere to report: nothing happens
}

// A fresh private copy has never been initialised, so its first decode must write nothing until
// init accepts 256.
TEST_P(MusicLibraryTest, RefusesToDecodeBeforeTheFirstInitialisation) {
    ScratchDirectory dir;
    LibraryCopy library(GetParam(), dir.path());
    ASSERT_TRUE(library.loaded());
    const auto stream = RandomBytes(2 * 16, 7);
    EXPECT_TRUE(DecodeWith(library.decode, stream, 16).empty());
    ASSERT_EQ(library.init(256), 1);
    EXPECT_EQ(DecodeWith(library.decode, stream, 16).size(), 128U);
}

// Hostile input: random frames of every length up to a few frames, in
// buffers of exactly the given size, so that AddressSanitizer sees any read
// past the input or write past the frames' samples.
TEST_P(MusicLibraryTest, RandomFramesStayInsideTheirBuffers) {
    const Build& build = GetParam();
    ASSERT_EQ(build.init(256), 1);
    // Lengths run from no words up to four frames and one word; the destination holds exactly the
    // whole frames' samples, empty below one frame, so any extra write lands outside the
    // allocation.
    for (int words = 0; words <= 4 * build.params->wordsPerFrame + 1; ++words) {
        const auto stream =
            RandomBytes(static_cast<std::size_t>(words) * 2, 100U + static_cast<unsigned>(words));
        const int frames = words / build.params->wordsPerFrame;
        std::vector<short> dst(static_cast<std::size_t>(frames) * kLines);
        short count = -1;
        build.decode(stream.data(), static_cast<short>(words), dst.data(), &count);
        EXPECT_EQ(count, frames * kLines);
    }
    // The largest call the count allows, again with an output buffer of exactly 255 frames.
    const auto large =
        RandomBytes(static_cast<std::size_t>(255) * build.params->bytesPerFrame(), 8);
    std::vector<short> dst(255 * kLines);
    short count = -1;
    build.decode(large.data(), static_cast<short>(255 * build.params->wordsPerFrame), dst.data(),
                 &count);
    EXPECT_EQ(count, 32640);
}

// The two libraries are called alternately one frame at a time, 32 bytes for qma and 28 for qmb,
// and must match two separate core decoders; any state shared between them would change the
// interleaved output.
TEST(MusicLibraries, KeepSeparateStates) {
    const auto sp = RandomBytes(4 * 32, 9);
    const auto lp = RandomBytes(4 * 28, 10);
    ASSERT_EQ(QMA_DECINIT(256), 1);
    ASSERT_EQ(QMB_DECINIT(256), 1);
    std::vector<short> interleaved;
    for (int frame = 0; frame < 4; ++frame) {
        const std::vector<std::uint8_t> a(sp.begin() + 32 * frame, sp.begin() + 32 * (frame + 1));
        const std::vector<std::uint8_t> b(lp.begin() + 28 * frame, lp.begin() + 28 * (frame + 1));
        const auto fromA = DecodeWith(QMA_DECODER, a, 16);
        const auto fromB = DecodeWith(QMB_DECODER, b, 14);
        interleaved.insert(interleaved.end(), fromA.begin(), fromA.end());
        interleaved.insert(interleaved.end(), fromB.begin(), fromB.end());
    }
    std::vector<short> expected;
    const auto a = DecodeWithCore(kMusicSp, BuiltInCodebooks(), sp);
    const auto b = DecodeWithCore(kMusicLp, BuiltInCodebooks(), lp);
    for (int frame = 0; frame < 4; ++frame) {
        expected.insert(expected.end(), a.begin() + 128 * frame, a.begin() + 128 * (frame + 1));
        expected.insert(expected.end(), b.begin() + 128 * frame, b.begin() + 128 * (frame + 1));
    }
    EXPECT_EQ(interleaved, expected);
}

// The codebook file, seen through a private copy of each library: a valid
// file beside the library is used, QM_CODEBOOKS takes precedence, a file of
// another size is ignored, and the tables are read once only.
class CodebookFileTest : public ::testing::TestWithParam<Build> {
  protected:
    // Removing the variable after each test keeps one test's setting from reaching the next.
    void TearDown() override { ::unsetenv("QM_CODEBOOKS"); }

    // 256 bytes give eight qma frames, or nine qmb frames with four bytes left over.
    std::vector<std::uint8_t> stream = RandomBytes(static_cast<std::size_t>(8) * 32, 12);
    const std::vector<std::uint8_t> trainedImage = CodebookImage(TrainedStandInCodebooks());

    std::vector<short> DecodeAll(const LibraryCopy& library) {
        EXPECT_EQ(library.init(256), 1);
        const int frames = static_cast<int>(stream.size()) / GetParam().params->bytesPerFrame();
        return DecodeWith(library.decode, stream, frames * GetParam().params->wordsPerFrame);
    }
    std::vector<short> Expected(const Codebooks& books) {
        const MusicParams& params = *GetParam().params;
        // Rounding down to whole frames matches what DecodeAll passes: 256 bytes stay 256 for qma
        // and become 252 for qmb.
        const std::size_t usable = stream.size() / params.bytesPerFrame() * params.bytesPerFrame();
        return DecodeWithCore(
            params, books,
            std::vector<std::uint8_t>(stream.begin(), stream.begin() + static_cast<long>(usable)));
    }
};

INSTANTIATE_TEST_SUITE_P(Builds, CodebookFileTest, ::testing::Values(kQma, kQmb), BuildName);

// The file is named qm_codebooks.bin and placed beside the library copy before it is loaded and
// first initialised.
TEST_P(CodebookFileTest, UsesAValidFileBesideTheLibraryAndReadsItOnce) {
    ScratchDirectory dir;
    WriteFile(dir.path() / "qm_codebooks.bin", trainedImage);
    LibraryCopy library(GetParam(), dir.path());
    ASSERT_TRUE(library.loaded());
    const auto decoded = DecodeAll(library);
    EXPECT_EQ(decoded, Expected(TrainedStandInCodebooks()));
    // The trained tables must actually change this stream's output, or the equality above would
    // prove nothing about which tables were used.
    EXPECT_NE(decoded, Expected(BuiltInCodebooks()));

    // DecodeAll initialises again, so unchanged output after the file is gone shows that
    // re-initialising does not read the tables anew.
    std::filesystem::remove(dir.path() / "qm_codebooks.bin");  // read once: still in use
    EXPECT_EQ(DecodeAll(library), decoded);
}

// An image one byte short must be ignored, and the library must fall back to its built-in tables.
TEST_P(CodebookFileTest, IgnoresAFileOfAnotherSize) {
    ScratchDirectory dir;
    std::vector<std::uint8_t> truncated = trainedImage;
    truncated.pop_back();
    WriteFile(dir.path() / "qm_codebooks.bin", truncated);
    LibraryCopy library(GetParam(), dir.path());
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(DecodeAll(library), Expected(BuiltInCodebooks()));
}

// The file beside the library holds the built-in tables and the file the variable names holds the
// trained ones, so trained output shows the variable was read first.
TEST_P(CodebookFileTest, EnvironmentVariableTakesPrecedence) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "lib");
    WriteFile(dir.path() / "trained.bin", trainedImage);
    std::vector<std::uint8_t> besideImage = CodebookImage(BuiltInCodebooks());
    WriteFile(dir.path() / "lib" / "qm_codebooks.bin", besideImage);
    ::setenv("QM_CODEBOOKS", (dir.path() / "trained.bin").c_str(), 1);
    LibraryCopy library(GetParam(), dir.path() / "lib");
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(DecodeAll(library), Expected(TrainedStandInCodebooks()));
}

}  // namespace
}  // namespace vp::music
