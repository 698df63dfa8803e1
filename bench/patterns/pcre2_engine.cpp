#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

#include "comparisons.h"

namespace rak::bench {
namespace {

struct Pcre2Pattern {
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  bool jit = false;
  ~Pcre2Pattern() {
    pcre2_jit_stack_free(jitStack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
  }
};

}  // namespace

ComparisonEngine pcre2Engine() {
  ComparisonEngine engine;
  engine.name = "pcre2-jit";
  engine.compile = [](std::string_view pattern, bool ignoreCase,
                      std::string& error) -> std::optional<SearchFunction> {
    auto compiled = std::make_shared<Pcre2Pattern>();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // "$" only at the very end, as in our engine.
    std::uint32_t options = PCRE2_DOLLAR_ENDONLY | (ignoreCase ? PCRE2_CASELESS : 0u);
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &errorCode, &errorOffset, nullptr);
    if (compiled->code == nullptr) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(errorCode, message, sizeof message);
      error = reinterpret_cast<const char*>(message);
      return std::nullopt;
    }
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    compiled->matchData = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    compiled->context = pcre2_match_context_create(nullptr);
    compiled->jitStack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(compiled->context, nullptr, compiled->jitStack);
    return SearchFunction(
        [compiled](std::string_view text, std::size_t from) -> std::optional<Span> {
          auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
          int result = compiled->jit
                           ? pcre2_jit_match(compiled->code, subject, text.size(), from, 0,
                                             compiled->matchData, compiled->context)
                           : pcre2_match(compiled->code, subject, text.size(), from, 0,
                                         compiled->matchData, compiled->context);
          if (result == PCRE2_ERROR_NOMATCH) return std::nullopt;
          if (result < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(result, message, sizeof message);
            throw std::runtime_error(reinterpret_cast<const char*>(message));
          }
          const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(compiled->matchData);
          return Span{offsets[0], offsets[1]};
        });
  };
  return engine;
}

}  // namespace rak::bench
