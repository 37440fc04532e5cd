// Feeds the WAV import arbitrary files: the reader must refuse or read them
// without touching memory it does not own, and whatever it reads must go
// through resampling and coding. The bytes are written to a file of this
// process's own, since the import reads files.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "transfer/audio_import.h"
#include "transfer/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                        ("voiceparlex-fuzz-wav-" + std::to_string(::getpid()) +
                                         ".wav"),
                                    ignored);
        });
        return std::filesystem::temp_directory_path() /
               ("voiceparlex-fuzz-wav-" + std::to_string(::getpid()) + ".wav");
    }();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vp::transfer::WavError error = vp::transfer::WavError::kNone;
    std::optional<vp::transfer::WavReader> reader = vp::transfer::WavReader::Open(path, error);
    if (!reader) {
        return 0;
    }
    std::vector<float> block(1024);
    while (reader->ReadMono(block) > 0) {
    }
    // The whole import, unless the rate makes it too long to be quick.
    const vp::transfer::WavFormat& format = reader->format();
    if (static_cast<double>(format.frames) * 16000.0 / format.sample_rate < 50000.0) {
        std::vector<uint8_t> recording;
        vp::transfer::EncodeWavRecording(path, 5, recording);
    }
    return 0;
}
