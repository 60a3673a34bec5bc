// SPDX-License-Identifier: Apache-2.0
#include "engine/routine/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace sc {
namespace {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is a malloc'd buffer, hence std::free as the deleter. If demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::string ExceptionText(const std::exception_ptr& error) {
    if (!error) return "no exception";
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it here gives access to the
        // object and its type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        // A thrown int, for example, reads "int: (not a std::exception)".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? TypeName(*type) : std::string("unknown exception")) +
               ": (not a std::exception)";
    }
}

}  // namespace sc
