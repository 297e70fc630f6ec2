/*
 * Picks the report text of an exception by its dynamic type, rethrowing a stored one to reach it.
 */
#include "platform/Exceptions.h"

namespace plat {

std::string ErrorText(const std::exception& e) {
    if (auto* fe = dynamic_cast<const Exception*>(&e)) return fe->Message();
    if (auto* te = dynamic_cast<const TextError*>(&e)) return te->Text();
    return e.what();
}

std::string ErrorText(std::exception_ptr e) {
    // Rethrowing a null pointer is undefined, so it yields empty text.
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ErrorText(ex);
    } catch (...) {
        return "Unknown exception";
    }
}

}  // namespace plat
