#include "common/failure_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "common/failure.h"

namespace rak {

namespace {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::string failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& exception) {
    return exception.reportText();
  } catch (const Error& error) {
    return error.reportText();
  } catch (const std::exception& other) {
    return demangledTypeName(typeid(other)) + ": " + other.what();
  } catch (...) {
    return "unknown failure: non-standard exception";
  }
}

}  // namespace rak
