#include "app/command_line.h"

namespace rak::app {

namespace {

constexpr std::string_view kUsage =
    "Usage: rakconv\n"
    "Converts the cached download records listed in target.txt into plain files.\n"
    "Run it in a folder that holds setting.txt and target.txt:\n"
    "  setting.txt  rakbase=FOLDER (where the records are), outbase=FOLDER (the\n"
    "               output folder, .\\out when not given)\n"
    "  target.txt   one record file name per line, relative to rakbase\n"
    "Each record's body is written into the output folder under a name made from\n"
    "its Referer and URL, with the record's times. Records skipped or warned about\n"
    "are listed in errorlog.txt in the output folder.\n"
    "Arguments other than --help, -h and --version are ignored.\n"
    "See man rakconv.\n";

}  // namespace

std::optional<Request> requestIn(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    const std::string_view word = argument;
    if (word == "--help" || word == "-h" || isPlatformHelpWord(word)) return Request::Help;
    if (word == "--version") return Request::Version;
  }
  return std::nullopt;
}

std::string requestText(Request request) {
  if (request == Request::Version) return "rakconv " RAK_VERSION "\n";
  return std::string(kUsage);
}

}  // namespace rak::app
