/*
 * Turns a request method into its HTTP verb, answering GET for a value outside the enum.
 */
#include "engine/network/HttpRequest.h"

namespace engine {

const char* HttpRequest::methodName(Method method) {
    switch (method) {
        case Method::Get: return "GET";
        case Method::Post: return "POST";
        case Method::Put: return "PUT";
        case Method::Delete: return "DELETE";
    }
    return "GET";
}

}  // namespace engine
