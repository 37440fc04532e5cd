// Help > "User Manual": the manual is a PDF file beside the program, named
// by the first line of "help.ini" there (else "RA1000.PDF"), opened in the
// desktop's PDF reader.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/pdf_reader.h"
#include "platform/prompter.h"

namespace vp::ui {

inline constexpr const char* kDefaultManualName = "RA1000.PDF";
inline constexpr const char* kHelpIniName = "help.ini";
inline constexpr std::size_t kLongestManualName = 99;

// The program path of a registered open command: the text between a leading
// double quote and the next one, which must stand at a position d (counted
// from the first quote) with 2 < d < 256. Nothing otherwise.
std::optional<std::string> ReaderProgramFromCommand(const std::string& command);

class UserManual {
  public:
    enum class Outcome { NotFound, NoReader, Started };

    // `folder` holds help.ini and the manual (the program's data folder).
    UserManual(std::filesystem::path folder, PdfReader& reader, Prompter& prompter)
        : folder_(std::move(folder)), reader_(reader), prompter_(prompter) {}

    // The manual's name: help.ini's first line (at most 99 characters, its
    // line break removed) when there is one, else "RA1000.PDF".
    std::string manualName() const;

    Outcome open();

  private:
    std::filesystem::path folder_;
    PdfReader& reader_;
    Prompter& prompter_;
};

}  // namespace vp::ui
