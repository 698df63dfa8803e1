#include "rakpattern/human.h"

#include <cstdint>

#include "patterns/regexp.h"
#include "rakpattern/operations.h"
#include "rakpattern/protocol.h"

namespace rak::probe {
namespace {

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

bool isOctal(char digit) { return digit >= '0' && digit <= '7'; }

std::optional<char> simpleEscape(char letter) {
  switch (letter) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'e': return '\x1b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '\\': return '\\';
    case '\'': return '\'';
    case '"': return '"';
    case '?': return '?';
    default: return std::nullopt;
  }
}

// The fields an operation takes on the command line: its protocol fields
// but the attributes, which come with -a.
std::vector<Field> operandFields(const Operation& operation) {
  std::vector<Field> fields;
  for (Field field : operation.fields)
    if (field != Field::Attributes) fields.push_back(field);
  return fields;
}

// One parsed command line.
struct Command {
  const Operation* operation = nullptr;
  std::string attributes;
  // In the order of operandFields: the pattern verbatim, FROM as written,
  // the others unescaped.
  std::vector<std::string> operands;
};

Operands operandsOf(const Command& command) {
  Operands result;
  result.attributes = command.attributes;
  const std::vector<Field> fields = operandFields(*command.operation);
  for (std::size_t i = 0; i < command.operands.size(); ++i) {
    if (fields[i] == Field::From) {
      result.from = *parseDecimal(command.operands[i]);
    } else {
      operandOf(result, fields[i]) = command.operands[i];
    }
  }
  return result;
}

const Operation* findOption(std::string_view arg) {
  if (arg.size() <= 2 || arg.substr(0, 2) != "--") return nullptr;
  return findOperation(arg.substr(2));
}

void printLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

void printSpans(const std::vector<patterns::regmatch_t>& spans, std::string_view text,
                std::size_t maxResultBytes, std::FILE* out) {
  std::vector<std::string_view> texts;
  for (const auto& span : spans) {
    const auto start = static_cast<std::size_t>(span.rm_so);
    const auto length = static_cast<std::size_t>(span.rm_eo - span.rm_so);
    texts.push_back(span.rm_so < 0 ? std::string_view() : text.substr(start, length));
  }
  checkResultBytes(texts, maxResultBytes);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    std::string line = std::to_string(i) + ": ";
    if (spans[i].rm_so < 0) {
      line += "no part";
    } else {
      line += std::to_string(spans[i].rm_so) + ".." + std::to_string(spans[i].rm_eo) + " " +
              quoteBytes(texts[i]);
    }
    printLine(out, line);
  }
}

void printList(const std::vector<std::string_view>& items, std::string_view noun,
               std::FILE* out) {
  printLine(out, std::to_string(items.size()) + " " + std::string(noun));
  for (std::size_t i = 0; i < items.size(); ++i)
    printLine(out, std::to_string(i + 1) + ": " + quoteBytes(items[i]));
}

void run(const Command& command, std::size_t maxResultBytes, std::FILE* out) {
  const Operands operands = operandsOf(command);
  const Result result = command.operation->run(operands, maxResultBytes);
  switch (result.kind) {
    case Result::Kind::Groups: printLine(out, std::to_string(result.number) + " groups"); return;
    case Result::Kind::Offset: printLine(out, std::to_string(result.number)); return;
    case Result::Kind::NoMatch: printLine(out, "no match"); return;
    case Result::Kind::Spans: printSpans(result.spans, operands.text, maxResultBytes, out); return;
    case Result::Kind::Pieces: printList(result.items, "pieces", out); return;
    case Result::Kind::Matches: printList(result.items, "matches", out); return;
    case Result::Kind::Replaced: printLine(out, quoteBytes(result.replaced)); return;
  }
}

// Reads the arguments into a command; empty with `problem` set on a usage fault.
std::optional<Command> parseCommand(const std::vector<std::string_view>& args,
                                    std::string& problem) {
  Command command;
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto arg = args[i];
    if (optionsEnded) {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-a" || arg == "--attributes") {
      if (i + 1 == args.size()) {
        problem = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      command.attributes = args[++i];
    } else if (const Operation* operation = findOption(arg)) {
      if (command.operation != nullptr) {
        problem = "give one operation only";
        return std::nullopt;
      }
      command.operation = operation;
    } else if (arg.size() > 1 && arg[0] == '-') {
      problem = "unknown option " + quoteBytes(arg);
      return std::nullopt;
    } else {
      operands.push_back(arg);
    }
  }
  if (command.operation == nullptr) {
    problem = "no operation given";
    return std::nullopt;
  }
  const std::vector<Field> fields = operandFields(*command.operation);
  const std::size_t most = fields.size();
  const std::size_t least = command.operation->lastIsOptional ? most - 1 : most;
  if (operands.size() < least || operands.size() > most) {
    problem = "--" + std::string(command.operation->word) + " takes " + std::to_string(least) +
              (most > least ? " or " + std::to_string(most) : std::string()) + " operands";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (fields[i] == Field::Pattern) {
      command.operands.emplace_back(operands[i]);
    } else if (fields[i] == Field::From) {
      if (!parseDecimal(operands[i])) {
        problem = "FROM must be a decimal number";
        return std::nullopt;
      }
      command.operands.emplace_back(operands[i]);
    } else {
      auto decoded = decodeEscapes(operands[i], problem);
      if (!decoded) return std::nullopt;
      command.operands.push_back(std::move(*decoded));
    }
  }
  return command;
}

}  // namespace

std::optional<std::string> decodeEscapes(std::string_view written, std::string& problem) {
  std::string out;
  out.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      out += written[i];
      continue;
    }
    if (++i == written.size()) {
      problem = "a backslash ends the argument";
      return std::nullopt;
    }
    char letter = written[i];
    if (auto simple = simpleEscape(letter)) {
      out += *simple;
    } else if (letter == 'x') {
      int value = 0;
      std::size_t digits = 0;
      while (digits < 2 && i + 1 < written.size() && hexValue(written[i + 1]) >= 0) {
        value = value * 16 + hexValue(written[++i]);
        ++digits;
      }
      if (digits == 0) {
        problem = "\\x without hex digits";
        return std::nullopt;
      }
      out += static_cast<char>(value);
    } else if (isOctal(letter)) {
      int value = letter - '0';
      for (int digits = 1; digits < 3 && i + 1 < written.size() && isOctal(written[i + 1]);
           ++digits)
        value = value * 8 + (written[++i] - '0');
      if (value > 0xff) {
        problem = "octal escape above \\377";
        return std::nullopt;
      }
      out += static_cast<char>(value);
    } else {
      problem = "unknown escape \\" + std::string(1, letter);
      return std::nullopt;
    }
  }
  return out;
}

std::string quoteBytes(std::string_view bytes) {
  std::string out = "\"";
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    switch (byte) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (value >= 0x20 && value < 0x7f) {
      out += byte;
    } else {
      std::string hex;
      appendHex(hex, std::string_view(&byte, 1));
      out += "\\x" + hex;
    }
  }
  out += '"';
  return out;
}

std::string usageText() {
  return R"(rakpattern: a probe for the rakconv pattern engine.

Usage:
  rakpattern                  speak the line protocol on standard input/output
  rakpattern [-a ATTRS] --compile PATTERN
  rakpattern [-a ATTRS] --find    PATTERN TEXT
  rakpattern [-a ATTRS] --match   PATTERN TEXT [FROM]
  rakpattern [-a ATTRS] --split   PATTERN TEXT
  rakpattern [-a ATTRS] --replace PATTERN TEXT REPLACEMENT
  rakpattern [-a ATTRS] --each    PATTERN TEXT
  rakpattern --help

Command-line mode:
  -a, --attributes ATTRS  attribute letters: g (every match), i (ASCII case),
                          m (multiline); default none.
  --                      ends the options: every later argument is an
                          operand, even one that begins with "-".
  PATTERN and ATTRS are taken byte for byte: the pattern language has its own
  escapes (\n, \r, \x00, ...). TEXT and REPLACEMENT are read with C-style
  escapes: \n \r \t \v \f \a \b \e \\ \' \" \?, \xH or \xHH, and one to three
  octal digits (\0 is NUL). FROM is a decimal offset (default 0).
  Results are printed in double quotes with the same escapes.
  Exit status: 0 done, 1 the pattern or attributes do not compile or the
  result would carry more than 1 GiB of bytes (the message goes to standard
  error), 2 a usage fault.

Examples:
  rakpattern --find 'STATUS=' 'x\r\nSTATUS=404'          -> 3
  rakpattern --match '(a+)(b)?' 'xaa'                    -> spans 1..3, 1..3, no part
  rakpattern -a g --replace 'x*' 'abxd' '-'              -> "-a-b--d-"
  rakpattern --split '[\r\n]+' 'a\r\nb\r\n'              -> "a", "b", ""

Line protocol (no arguments): one request per line, ended by LF; fields are
separated by one TAB. The first field is the operation word, FROM is decimal,
every other field is a byte string in hex, two digits per byte, either letter
case (an empty field is the empty string). One answer line per request, its
fields TAB-separated, byte strings in lowercase hex:
  compile PATTERN ATTRS             ok NGROUPS
  find    PATTERN ATTRS TEXT        ok OFFSET                (-1 if none)
  match   PATTERN ATTRS TEXT FROM   ok S0 E0 S1 E1 ...       or ok nomatch
                                    (-1 -1 for a group that took no part)
  split   PATTERN ATTRS TEXT        ok N PIECE1 ... PIECEN
  replace PATTERN ATTRS TEXT REPL   ok RESULT
  each    PATTERN ATTRS TEXT        ok N MATCH1 ... MATCHN
A pattern or attribute string that does not compile, and a result that would
carry more than 1 GiB of bytes, answer "error MESSAGE"; a malformed request
answers "bad DESCRIPTION", and the next line is read.
Example: printf 'find\t61\t\t626161\n' | rakpattern      -> ok 1
)";
}

int runCommandLine(const std::vector<std::string_view>& args, std::FILE* out,
                   std::FILE* err, std::size_t maxResultBytes) {
  for (auto arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(usageText().c_str(), out);
      return 0;
    }
  }
  std::string problem;
  auto command = parseCommand(args, problem);
  if (!command) {
    std::fprintf(err, "rakpattern: %s (see rakpattern --help)\n", problem.c_str());
    return 2;
  }
  try {
    run(*command, maxResultBytes, out);
  } catch (const patterns::RegExpException& failure) {
    std::fprintf(err, "rakpattern: error: %s\n", failure.message().c_str());
    return 1;
  } catch (const ResultTooLargeException& failure) {
    std::fprintf(err, "rakpattern: error: %s\n", failure.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace rak::probe
