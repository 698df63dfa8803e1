// The converted file: its name, built from the record's URL and referring
// page, its contents and its times.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "fs/file_times.h"
#include "run/error_log.h"
#include "run/outcome.h"

namespace rak::run {

// The third-last and second-last pieces of the referring page and the file
// part (the last piece of the URL without the bytes / : * ? " > < | , ;),
// joined by "_"; a missing piece counts as empty. Then every backslash and
// colon becomes "_": the URL and the referring page come from the download,
// and the name must stay one plain name inside the output folder (no drive,
// no root, no climbing, no alternate data stream). Made in one pass over
// the pieces.
std::string outputName(std::string_view url, std::string_view referer);
// The same name, made in `name` (its storage reused when it is big enough);
// neither `url` nor `referer` may view `name`.
void outputNameInto(std::string& name, std::string_view url, std::string_view referer);

// A File opened on `path`, or none when opening it raised an Exception: each
// open whose failure the run logs or tells and then goes on.
std::optional<fs::File> tryOpen(std::string_view path, fs::FileMode mode);
std::optional<fs::File> tryOpen(const fs::CheckedName& name, fs::FileMode mode);

// Removes a file whose write came up short (a converted file or the log). A
// failure leaves the short file behind, which its message already tells.
void removeIncompleteFile(std::string_view path);
// After an interrupt: removes the file just written and stops the run
// (RunInterrupted); otherwise does nothing.
void removeIfInterrupted(std::string_view path);

// Creates (or empties) the file at `path`, writes `body` with one write and
// gives it the record's last-access and last-write times. A file that cannot
// be created, or whose write comes up short, is logged; a short file is
// removed again and gets no times. A failure to set the times is not caught.
// Converted, OutputOpenError or OutputWriteError. An interrupt before the
// times are set removes the file and raises RunInterrupted.
RecordOutcome writeConvertedFile(std::string_view path, std::string_view body,
                        const fs::FileTimes& recordTimes, ErrorLog& log);
// The same, with the name checked and formed for the system in
// `nameStorage`, which a run converting one record after another keeps for
// them all.
RecordOutcome writeConvertedFile(std::string_view path, fs::CheckedName& nameStorage,
                                 std::string_view body, const fs::FileTimes& recordTimes,
                                 ErrorLog& log);

}  // namespace rak::run
