// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "tools/webhost/RequestDispatcher.h"

#include <boost/beast/http/field.hpp>

#include "platform/ws_runtime/RequestTable.h"
#include "qv/zil/AsciiCase.h"
#include "qv/zil/Exception.h"
#include "tools/webhost/FormDecoding.h"
#include "tools/webhost/HostRequestContext.h"

namespace qv {
namespace devtools {

namespace http = boost::beast::http;

namespace {

// Compares only the media type: parameters after ';' and trailing blanks are dropped and case is
// ignored, so "Application/X-WWW-Form-Urlencoded; charset=utf-8" counts as a form.
bool IsFormBody(const HttpRequest& request) {
    const auto found = request.find(http::field::content_type);
    if (found == request.end()) {
        return false;
    }
    std::string type(found->value());
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
        type.pop_back();
    }
    return zil::AsciiCase::Equal(type, "application/x-www-form-urlencoded");
}

}  // namespace

// prepare_payload sets Content-Length from the body, e.g. 18 for "malformed request\n".
HttpResponse RequestDispatcher::MakeResponse(unsigned status, std::string body, unsigned version,
                                             bool keepAlive) {
    HttpResponse response(static_cast<http::status>(status), version);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::move(body);
    response.keep_alive(keepAlive);
    response.prepare_payload();
    return response;
}

HttpResponse RequestDispatcher::Dispatch(const HttpRequest& request) const {
    const unsigned version = request.version();
    const bool keepAlive = request.keep_alive();
    std::string operation;
    std::string query;
    wsruntime::RequestVariables variables;
    // Variables are added query first, then form body, then headers; the first match wins on
    // lookup, so a query value hides the same name in the form or a header.
    if (!SplitTarget(std::string(request.target()), operation, query) ||
        !AddFormPairs(query, variables) ||
        (IsFormBody(request) && !AddFormPairs(request.body(), variables))) {
        // Malformed input closes the connection afterwards, whatever keep-alive the request asked
        // for.
        return MakeResponse(400, "malformed request target or form body\n", version, false);
    }
    for (const auto& field : request) {
        variables.AddHeader(std::string(field.name_string()), std::string(field.value()));
    }

    try {
        HostRequestContext context(operation, variables);
        // Open and Close bracket the one Run call; Close hands back the status and body the
        // plug-in set through the handle.
        const uint32_t handle = wsruntime::RequestTable::Open(variables);
        m_run(&context, handle);
        wsruntime::RequestTable::Response answer = wsruntime::RequestTable::Close(handle);
        // A status of 0 means the plug-in set none, which becomes 200; a plug-in that sets 406
        // gets 406.
        return MakeResponse(answer.status == 0 ? 200 : static_cast<unsigned>(answer.status),
                            std::move(answer.body), version, keepAlive);
    } catch (const zil::exception::Exception&) {
        // An operation name that is not UTF-8.
        return MakeResponse(400, "malformed operation name\n", version, false);
    }
}

}  // namespace devtools
}  // namespace qv
